// The one reset of the whole process state, and the wiring of the layers'
// hooks. Every module keeps its mutable state in its own plain struct (see
// the README's "How the code is laid out"); ResetAllState puts every one of
// them back to its start-up state, top layer first so that nothing is freed
// while a higher layer still points at it, then makes the game's start-up
// data again and installs the hooks the lower layers call upwards.
// Uses: every layer.
#pragma once

#include "effects/effects.h"
#include "game/player.h"
#include "media/media.h"
#include "screens/screens_state.h"

namespace plodix {

// The state records of the media, game, effects and screens layers, reached from one place
// (tests and tools that want to look at or copy the whole game state). The
// scene, tweens, text objects, input and the loop keep theirs inside their
// own files and are reached through their functions.
struct StateContext {
  MediaData& media;
  GameData& game;
  EffectsState& effects;
  ScreensState& screens;
};
inline StateContext AllState() { return {TheMedia, TheGame, TheEffects, TheScreens}; }

// Installs the hooks and feeds the lower layers call: the match result and
// computer players as action feeds, and "Exit" of the screens into
// ExitProgram. StartUp calls it; so does ResetAllState.
void InstallLayerHooks();

// Back to the state of a process that has not started up: app (screen
// handlers, exit handler, dump sections), screens, effects, game data,
// media handles, input (settings, controllers, latches), text objects and
// text effects, tweens and curves, scene; then the curves registered, the
// text effects at their defaults, InitGameData and the hooks installed.
// Frees nothing a test made by hand outside these modules (fonts, fakes).
void ResetAllState();

}  // namespace plodix
