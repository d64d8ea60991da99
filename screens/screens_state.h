// The state of the screens layer, in one record owned by it (TheScreens):
// the title's phase, the main menu's cursor, latches and description, the
// options screen's objects and choices, the credits text and the game
// screen's own variables. Each screen's header
// names its fields with the game's names (TitlePhase, MainMenuIndex, ...).
// Uses: platform (texture ids), game/match_events.h, input/actions.h
// (PlayerKeys); sprites, texts and tweens are only named.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/match_events.h"
#include "input/actions.h"
#include "platform/platform.h"

namespace plodix {

struct TextObject;
struct SpriteSheet;
struct SpriteQuad;
struct Tween;

struct ScreensState {
  // Title: 0 before the first frame, then 1 to 8; clock time the phase began.
  std::int64_t titlePhase = 0;
  std::int64_t titlePhaseStart = 0;
  // Main menu.
  std::int64_t mainMenuIndex = 0;
  TextObject* menuDescription = nullptr;
  int menuUpLatch = 0;
  int menuDownLatch = 0;
  // Credits.
  TextObject* creditsText = nullptr;
  // Options: the screen's picture, sprites and slides, the choices and
  // the cursor.
  TextureId optionsTexture = 0;
  SpriteSheet* optionsSheet = nullptr;
  SpriteQuad* resolutionSprite = nullptr;
  SpriteQuad* fullScreenSprite = nullptr;
  Tween* resolutionSlideTween = nullptr;
  Tween* fullScreenSlideTween = nullptr;
  std::int64_t resolutionIndex = 0;
  std::int64_t windowedChoice = 1;
  std::int64_t optionsCursor = 0;
  int optionsUpLatch = 0;
  int optionsDownLatch = 0;
  // Left, Right and the leaving keys (Escape, the pad's Back) held last
  // frame, so each acts once per press; and which way each slide runs
  // (true: in from the right, as a step back to a lower picture).
  int optionsLeftLatch = 0;
  int optionsRightLatch = 0;
  int optionsLeaveLatch = 1;
  bool resolutionSlideBack = false;
  bool fullScreenSlideBack = false;
  // Game settings, a page opened from the options screen: open or not, the
  // cursor, the first row shown, the entry waiting for a new key or button
  // (-1 none) and whether everything held when the wait began was let go,
  // last frame's menu input (for presses), when a sideways key went down and
  // last repeated, and a line telling what the last rebinding did.
  bool gameSettingsOpen = false;
  std::int64_t gameSettingsCursor = 0;
  std::int64_t gameSettingsTop = 0;
  std::int64_t gameSettingsCapture = -1;
  bool gameSettingsCaptureReady = false;
  std::uint32_t gameSettingsHeld = 0;
  std::int64_t gameSettingsSideSince = 0;
  std::int64_t gameSettingsSideStep = 0;
  std::string gameSettingsNotice;
  std::int64_t gameSettingsNoticeAt = 0;
  // Game screen: "Exit" chosen in this frame; the game clock's bookkeeping:
  // clock time the game was paused (while it is), and what the game clock
  // lags behind the clock (its reading when the game began, plus the time
  // spent paused since); the match's random state as last handed back to
  // the platform's source.
  bool exitChosen = false;
  bool paused = false;
  std::int64_t pausedAt = 0;
  std::int64_t gameClockOffset = 0;
  std::array<std::uint64_t, 4> returnedRandom = {};
  // The key codes and pad slot of each player, copied from the bindings at
  // each new game and handed to ReadActions.
  PlayerKeys playerKeys[2] = {};
  // The events of the game screen's last step.
  MatchEvents events;
  // Whether the game is shown (off only for checking a replay headless).
  bool gameShown = true;
  // Return was down in the game screen's last frame (a press counts once).
  bool gameReturnHeld = false;
};

extern ScreensState TheScreens;

}  // namespace plodix
