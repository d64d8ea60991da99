// The game's on-screen texts and what a step's events show.
#include "effects/hud.h"

#include <string>

#include "effects/effects.h"
#include "effects/menu_list.h"
#include "font/bitmap_font.h"
#include "font/text_object.h"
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
    PlayerState& winner = Opponent(TheMatch, loser);
    if (LoserText) {
      MoveTextObject(LoserText, static_cast<int>(WellX(loser)), static_cast<int>(WellY(loser)), 0);
    }
    if (WinnerText) {
      MoveTextObject(WinnerText, static_cast<int>(WellX(winner)), static_cast<int>(WellY(winner)),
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
  TheEffects.scoreShown[WellIndex(player)] = player.score;
  FreeTextObject(text);
  text = CreateTextObject(static_cast<int>(WellX(player)), 615, 260, 100, 2);
  if (text && ShadowFont) {
    AddTextObjectText(text, ShadowFont, digits, scale, 255, -1);
  }
}

namespace {

// The four-row banner over the row the piece locked at.
void StartBannerAt(PlayerState& player, int pieceY) {
  const std::int8_t now = player.pieceY;
  player.pieceY = static_cast<std::int8_t>(pieceY);
  StartKvadexBannerEffect(player);
  player.pieceY = now;
}

// An attack shot starts over the player's own well (player 2's from its
// right edge): one that cancels waiting garbage flies straight up the well,
// one that sends garbage flies to the other well.
void StartAttackShot(PlayerState& player, bool sent) {
  const bool first = &player == &Player1;
  const int x = static_cast<int>(first ? WellX(player) : WellX(player) + 200);
  const int dx = sent ? static_cast<int>(WellX(Opponent(TheMatch, player)) - WellX(player))
                      : (first ? 200 : -200);
  StartAttackShotEffect(player, x, dx);
}

}  // namespace

void PresentMatchEvents(const MatchEvents& events) {
  bool scoreChanged[2] = {false, false};
  for (const MatchEvent& e : events) {
    PlayerState& player = e.player == 1 ? Player2 : Player1;
    switch (e.kind) {
      case MatchEventKind::Move:
      case MatchEventKind::Fall:
      case MatchEventKind::SoftDrop:
        PlaySound(SoundMove);
        break;
      case MatchEventKind::LandingRow:
        // Once when the piece lies above its landing row: one copy per row
        // of the fall, all started together, would only add up to a
        // louder, clipped sound.
        if (e.a > 0) PlaySound(SoundMove);
        break;
      case MatchEventKind::HardDrop:
        StartHardDropEffect(&player, e.a, e.b, e.c);
        scoreChanged[e.player & 1] = true;
        break;
      case MatchEventKind::Lock:
        PlaySound(SoundStick);
        scoreChanged[e.player & 1] = true;
        break;
      case MatchEventKind::RowsCleared:
        StartLineClearEffect(&player, static_cast<std::uint32_t>(e.b));
        break;
      case MatchEventKind::FourRows:
        StartBannerAt(player, e.a);
        break;
      case MatchEventKind::AttackShot:
        StartAttackShot(player, e.a == 1);
        break;
      case MatchEventKind::GarbageRisen:
        StartGarbageJoltEffect(player);
        break;
      case MatchEventKind::SoloCounters:
        UpdateSoloCounters(player, e.a == 1);
        break;
      case MatchEventKind::TopOut:
        ShowGameOverDisplay(player);
        break;
      case MatchEventKind::CountdownGo:
        StartGoEffect();
        break;
      case MatchEventKind::Paused:
        PauseEffects();
        SelectMenuEntry(0, false);
        break;
      case MatchEventKind::Resumed:
        ResumeEffects();
        break;
      case MatchEventKind::MenuMoved:
        SelectMenuEntry(e.a, true);
        break;
      default:
        break;
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (scoreChanged[i]) UpdateScoreText(i == 1 ? Player2 : Player1);
  }
}

}  // namespace plodix
