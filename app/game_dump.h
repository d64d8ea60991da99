// The game screen's part of the scripted mode's state dump.
// Uses: app/dump.h, game (player records and game variables), effects (the list
// and the menu selection).
#pragma once

namespace plodix {

// Adds to the dump: each player's clearing, landingRow and comboBonus, the
// running effects by kind in list order, PauseMenuIndex, GameOverMenuIndex,
// MenuSelection, BobCounter and MatchDigest (the hash of every field of the
// match, as a decimal string).
void AddGameDumpSection();

}  // namespace plodix
