// The game screen's part of the scripted mode's state dump.
// Uses: app/dump.h, game (player records and game variables), effects (the list
// and the menu selection).
#pragma once

namespace plodix {

// Adds to the dump: the running effects by kind in list order,
// MenuSelection, BobCounter, MatchDigest (the hash of every field of the
// match, as a decimal string) and the records.
void AddGameDumpSection();

}  // namespace plodix
