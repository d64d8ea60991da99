// The game's on-screen texts: each player's score, the solo line and level
// counters and the game-over display; and what a step's events show: the
// effects, sounds and these texts.
// Uses: game (PlayerState, the match's events), effects, font (text
// objects), media (fonts, prepared texts, sounds), effects/menu_list.h (the
// selection).
#pragma once

#include <functional>

#include "effects/effects.h"
#include "game/match_events.h"
#include "game/player.h"

namespace plodix {

struct TextObject;

// The player's score text (owned by the effects' state).
inline TextObject*& ScoreText(const PlayerState& player) {
  return TheEffects.scoreText[WellIndex(player)];
}
// Rebuilds the score text from score, shrinking it until it fits 250 px.
void UpdateScoreText(PlayerState& player);

// The scale the score is drawn at: 0.7, lowered by 0.1 while the width the
// measure gives for the text at that scale is 250 px or more.
float ScoreTextScale(const std::function<int(float scale)>& widthAtScale);

// Remakes the solo counters after a clear: the lines, and the level when
// levelUp.
void UpdateSoloCounters(PlayerState& player, bool levelUp);

// What a lost game shows: in versus mode "LOSER" over the loser's well and
// "WINNER" over the other, the first game-over entry selected, and the lost
// well falling away.
void ShowGameOverDisplay(PlayerState& loser);

// Shows what a step of the live match did, reading the match after it: the
// moves' and locks' sounds, the clear bars, banners, attack shots, sparks,
// the garbage jolt, the countdown's "GO !", the solo counters, the score
// texts, the game-over display and the menus' selection; a pause stops the
// effects where they stand and going on resumes them.
void PresentMatchEvents(const MatchEvents& events);

}  // namespace plodix
