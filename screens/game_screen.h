// The game screen: setting up a game in solo or versus mode and one frame of
// it: the match stepped (game/step.h) on the game clock, its events shown
// (effects, sounds, texts), records saved, the menus' choices carried out,
// then DrawGame.
// Each frame's actions pass through the installed action feeds
// (game/action_feed.h) before any player acts.
// Uses: game (rules and records), effects (list, texts, DrawGame, menu
// list), input (actions, key bindings), media, platform (clock, audio),
// screens/main_menu.h and screens/screen_hooks.h ("Exit").
#pragma once

#include <cstdint>

#include "game/action_feed.h"

namespace plodix {

struct PlayerState;

// Prepares a game for the current GameMode and starts the countdown.
void NewGame();
// One frame of the game: 1 when the player chose "Main menu", 0 to stay (the
// main loop's handler form).
int GameScreen();
// This frame's actions of both players from the keyboard and the pads
// (in a solo game, both key sets and pads drive player 1).
FrameActions ReadFrameActions();
// The game clock the match is stepped on: the clock less the time the game
// was paused, standing still while it is paused.
std::int64_t GameClockMs();
// The game screen gives way to another ("Main menu", or an online session
// ending or its game being over): the music stops and the feeds hear that
// the game was left (a replay being recorded is saved now).
void LeaveGameScreen();

// Start-up state of the screen's own variables (no exit chosen, no pause).
void ResetGameScreen();

}  // namespace plodix
