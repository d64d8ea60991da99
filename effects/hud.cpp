// The game's on-screen texts and the wiring of the rules' hooks.
#include "effects/hud.h"

#include <string>

#include "effects/effects.h"
#include "effects/menu_list.h"
#include "font/bitmap_font.h"
#include "font/text_object.h"
#include "game/rule_hooks.h"
#include "media/media.h"

namespace plodix {

namespace {

// A small counter display of the solo HUD (lines or level), made anew.
TextObject* RemakeCounterText(TextObject* old, int y, std::int64_t value) {
  FreeTextObject(old);
  TextObject* text = CreateTextObject(300, y, 160, 60, 2);
  if (text && MainFont) AddTextObjectText(text, MainFont, std::to_string(value), 0.33f, 255, -1);
  return text;
}

}  // namespace

void UpdateSoloCounters(PlayerState& player, bool levelUp) {
  LinesValueText = RemakeCounterText(LinesValueText, 340, player.lines);
  if (levelUp) LevelValueText = RemakeCounterText(LevelValueText, 440, player.level);
}

void ShowGameOverDisplay(PlayerState& loser) {
  if (GameMode == kModeVersus) {
    PlayerState& winner = Opponent(loser);
    if (LoserText) {
      MoveTextObject(LoserText, static_cast<int>(loser.boardX), static_cast<int>(loser.boardY), 0);
    }
    if (WinnerText) {
      MoveTextObject(WinnerText, static_cast<int>(winner.boardX), static_cast<int>(winner.boardY),
                     0);
    }
  }
  SelectMenuEntry(0, false);
  StartDeathEffect(loser);
}

float ScoreTextScale(const std::function<int(float)>& widthAtScale) {
  float scale = 0.7f;
  // Bounded: a measure that never falls below the limit stops at 0.1.
  for (int steps = 0; steps < 6 && widthAtScale(scale) >= 250; ++steps) scale -= 0.1f;
  return scale;
}

void UpdateScoreText(PlayerState& player) {
  const std::string digits = std::to_string(player.score);
  const std::u16string wide(digits.begin(), digits.end());
  const float scale = ScoreTextScale([&](float s) { return TextWidth(MainFont, wide, s); });
  TextObject*& text = ScoreText(player);
  FreeTextObject(text);
  text = CreateTextObject(static_cast<int>(player.boardX), 615, 260, 100, 2);
  if (text && ShadowFont) {
    AddTextObjectText(text, ShadowFont, digits, scale, 255, -1);
  }
}

void InstallRuleHooks() {
  GameRuleHooks.lineClear = [](PlayerState& p) { StartLineClearEffect(p); };
  GameRuleHooks.fourRowClear = [](PlayerState& p) { StartKvadexBannerEffect(p); };
  GameRuleHooks.attackShot = [](PlayerState& p, int x, int dx) { StartAttackShotEffect(p, x, dx); };
  GameRuleHooks.garbageJolt = [](PlayerState& p) { StartGarbageJoltEffect(p); };
  GameRuleHooks.soloCounters = UpdateSoloCounters;
  GameRuleHooks.gameOver = ShowGameOverDisplay;
}

}  // namespace plodix
