// Who won the versus game that just ended, and the players' kinds in the
// state dump: Player1Kind and Player2Kind ("human" or the computer's level),
// and Winner (1 or 2) once a versus game is over.
// Uses: game (the game-over hook, kinds, feeds), app/dump.h.
#pragma once

namespace plodix {

// 1 or 2 once the running versus game was lost by the other player, else 0.
int MatchWinner();

// Notes the loser through the rules' game-over hook (after the effects'
// hook is installed) and forgets it when a game starts. Part of
// InstallLayerHooks.
void InstallMatchResult();

// The kinds and the winner in the state dump.
void AddMatchDumpSection();

}  // namespace plodix
