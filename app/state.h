// The one reset of the whole process state, and the wiring of the layers'
// hooks. Every module keeps its mutable state in its own plain struct (see
// docs/architecture.md, "State and Match"); ResetAllState puts every one of
// them back to its start-up state, top layer first so that nothing is freed
// while a higher layer still points at it (the game data is made afresh in
// its place), then registers the curves and installs the hooks the lower
// layers call upwards.
// Uses: every layer.
#pragma once

#include "effects/effects.h"
#include "game/player.h"
#include "media/media.h"
#include "screens/screens_state.h"

namespace plodix {

// Installs the hooks and feeds the lower layers call: the match result and
// computer players as action feeds, and "Exit" of the screens into
// ExitProgram. StartUp calls it; so does ResetAllState.
void InstallLayerHooks();

// Back to the state of a process that has not started up: app (screen
// handlers, exit handler, dump sections), screens, effects, game data (made
// once, by InitGameData), media handles, input (settings, controllers,
// latches), text objects and text effects (at their defaults), tweens and
// curves, scene; then the curves registered and the hooks installed.
// Frees nothing a test made by hand outside these modules (fonts, fakes).
void ResetAllState();

}  // namespace plodix
