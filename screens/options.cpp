// The options screen: the window size (one of four) and full screen or
// windowed, each shown as a picture cut from Options.png that slides to the
// new picture with an overshooting ease when the value changes. The choices
// are written to the settings file on "Back" and apply at the next start.
// "Game settings", below "Back", opens the game-settings page in its place.
#include "screens/options.h"

#include <cmath>

#include "effects/menu_list.h"
#include "font/bitmap_font.h"
#include "input/actions.h"
#include "input/controllers.h"
#include "input/settings.h"
#include "media/media.h"
#include "scene/scene.h"
#include "screens/game_settings.h"
#include "tween/tween.h"

namespace plodix {


namespace {

constexpr int kSizePictureWidth = 320;
constexpr int kSwitchPictureWidth = 100;
constexpr int kPictureHeight = 100;
constexpr int kPictureX = 700;
// "Game settings" below "Back", centred, a little smaller than the other
// entries so that even selected it stays inside the picture.
constexpr std::u16string_view kGameSettingsEntry = u"Game settings";
constexpr int kGameSettingsY = 660;
constexpr int kGameSettingsSelectedY = 652;
constexpr float kGameSettingsScale = 0.35f;
constexpr float kGameSettingsSelectedScale = 0.5f;

int RoundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

// Left edge of the strip cut from the picture row: the chosen picture once
// the slide is over, else sliding in from one picture width to its left (or,
// for a step back to a lower picture, to its right).
int StripLeft(Tween* slide, std::int64_t choice, int pictureWidth, bool back) {
  const int value = RoundHalfEven(TweenValue(slide));
  const int target = static_cast<int>(choice) * pictureWidth;
  if (value == static_cast<int>(TweenFinished)) return target;
  return back ? target + pictureWidth - value : value + target - pictureWidth;
}

// Shows the strip [left, left + width) of a picture row at (x, y). Whatever
// of the strip lies outside the image (at the start of a slide from the left
// and where the ease overshoots the ends) is left transparent.
void DisplayStrip(SpriteQuad* quad, int left, int top, int width, int x, int y) {
  if (!quad) return;
  int from = left;
  int to = left + width;
  int imageWidth = 0, imageHeight = 0;
  if (Plat().render->TextureSize(OptionsTexture, &imageWidth, &imageHeight)) {
    if (from < 0) from = 0;
    if (to > imageWidth) to = imageWidth;
  }
  if (to <= from) return;
  ClipSprite(quad, static_cast<float>(from), static_cast<float>(top), static_cast<float>(to - from),
             static_cast<float>(kPictureHeight));
  ZoomSprite(quad, to - from, kPictureHeight);
  DisplaySprite(quad, x + (from - left), y, 0, 0);
}

void DrawEntry(std::u16string_view text, int x, int y, bool selected) {
  DrawText(MainFont, x, y, text, selected ? 0.6f : 0.4f, 255, -1, 0, 0.0f);
}

// The full-screen choice in words, right of its picture.
constexpr int kSwitchWordsX = kPictureX + kSwitchPictureWidth + 24;
constexpr int kSwitchWordsY = 325;
constexpr float kSwitchWordsScale = 0.4f;

// Left and Right step a picture row: to the next picture or the one before,
// stopping at both ends; the slide runs the way of the step.
void StepResolution(int direction) {
  const std::int64_t next = ResolutionIndex + direction;
  if (next < 0 || next > 3) return;
  ResolutionIndex = next;
  TheScreens.resolutionSlideBack = direction < 0;
  RestartTween(ResolutionSlideTween);
}

// Right turns full screen on and Left turns it off, as the file's value
// goes (FullScreen 0 and 1); the pictures lie the other way round (full
// screen first).
void StepFullScreen(int direction) {
  const std::int64_t windowed = direction > 0 ? 0 : 1;
  if (windowed == WindowedChoice) return;
  WindowedChoice = windowed;
  TheScreens.fullScreenSlideBack = windowed == 0;
  RestartTween(FullScreenSlideTween);
}

// Leaves the screen, saving the choices: "Back", Escape and the pad's Back.
int Leave() {
  // A refused save has said why on stderr and set no restart notice; the
  // screen is left all the same, keeping the choice shown for the next visit.
  static_cast<void>(
      SaveDisplaySettings(static_cast<int>(ResolutionIndex), WindowedChoice == 0 ? 1 : 0));
  OptionsCursor = 0;
  ConfirmLatch = 1;
  return 1;
}

}  // namespace

void SetUpOptionsScreen() {
  OptionsTexture = LoadTextureImage(MediaPath("Media/Options.png"));
  OptionsSheet = CreateSpriteSheet(MainLayer, OptionsTexture, 3, 2, 1);
  ResolutionSprite = CreateSprite(kSizePictureWidth, kPictureHeight, OptionsSheet);
  ClipSprite(ResolutionSprite, 0, 0, kSizePictureWidth, kPictureHeight);
  FullScreenSprite = CreateSprite(kSwitchPictureWidth, kPictureHeight, OptionsSheet);
  ClipSprite(FullScreenSprite, 0, kPictureHeight, kSwitchPictureWidth, kPictureHeight);
  ResolutionSlideTween = StartTween("easeInOutBack", 0, kSizePictureWidth, 500, nullptr);
  FullScreenSlideTween = StartTween("easeInOutBack", 0, kSwitchPictureWidth, 500, nullptr);
  WindowedChoice = FullScreenAtStart ? 0 : 1;
  ResolutionIndex = ResolutionIndexOf(StoredWidth);
}

int OptionsScreen() {
  if (GameSettingsOpen) {
    if (GameSettingsScreen()) {
      // Back on the options screen: what is still held acts only once let go.
      OptionsUpLatch = OptionsDownLatch = 1;
      TheScreens.optionsLeftLatch = TheScreens.optionsRightLatch = 1;
      TheScreens.optionsLeaveLatch = 1;
    }
    return 0;
  }
  const int resolutionLeft = StripLeft(ResolutionSlideTween, ResolutionIndex, kSizePictureWidth,
                                       TheScreens.resolutionSlideBack);
  const int switchLeft = StripLeft(FullScreenSlideTween, WindowedChoice, kSwitchPictureWidth,
                                   TheScreens.fullScreenSlideBack);

  DrawText(MainFont, 422, 10, u"OPTIONS", 1.0f, 255, -1, 0, 0.0f);
  DrawEntry(u"Resolution", 100, 200, OptionsCursor == 0);
  DrawEntry(u"Full Screen", 100, 300, OptionsCursor == 1);
  DrawEntry(u"Back", OptionsCursor == 2 ? 576 : 598, 600, OptionsCursor == 2);
  if (MainFont) {
    const bool selected = OptionsCursor == 3;
    const float scale = selected ? kGameSettingsSelectedScale : kGameSettingsScale;
    DrawText(MainFont, (1280 - TextWidth(MainFont, kGameSettingsEntry, scale)) / 2,
             selected ? kGameSettingsSelectedY : kGameSettingsY, kGameSettingsEntry, scale, 255, -1,
             0, 0.0f);
    DrawText(MainFont, kSwitchWordsX, kSwitchWordsY, WindowedChoice == 0 ? u"On" : u"Off",
             kSwitchWordsScale, 255, -1, 0, 0.0f);
  }
  DrawRestartNotice();

  DisplayStrip(ResolutionSprite, resolutionLeft, 0, kSizePictureWidth, kPictureX, 200);
  DisplayStrip(FullScreenSprite, switchLeft, kPictureHeight, kSwitchPictureWidth, kPictureX, 300);
  RenderScene();

  const ActionRecord actions = ReadActions(nullptr);
  if (actions[GameAction::Up] && !OptionsUpLatch) {
    if (OptionsCursor > 0) --OptionsCursor;
    OptionsUpLatch = 1;
  }
  if (actions[GameAction::Down] && !OptionsDownLatch) {
    if (OptionsCursor < 3) ++OptionsCursor;
    OptionsDownLatch = 1;
  }
  // Left and Right change the value under the cursor, once per press.
  int& leftLatch = TheScreens.optionsLeftLatch;
  int& rightLatch = TheScreens.optionsRightLatch;
  const int side = actions[GameAction::Left] && !leftLatch     ? -1
                   : actions[GameAction::Right] && !rightLatch ? 1
                                                               : 0;
  if (side != 0 && OptionsCursor == 0) StepResolution(side);
  if (side != 0 && OptionsCursor == 1) StepFullScreen(side);
  leftLatch = actions[GameAction::Left];
  rightLatch = actions[GameAction::Right];
  // Escape and the pad's Back leave as "Back" does.
  PadState pad;
  if (const PadState* read = ReadPad(Controllers, 0)) pad = *read;
  const bool leaveHeld = Plat().keyboard->KeyDown(kKeyEscape) || (pad.buttons & kPadBack) != 0;
  const bool leavePressed = leaveHeld && !TheScreens.optionsLeaveLatch;
  TheScreens.optionsLeaveLatch = leaveHeld;
  if (leavePressed) return Leave();
  if (actions[GameAction::Menu] && !ConfirmLatch) {
    switch (OptionsCursor) {
      case 0:
        RestartTween(ResolutionSlideTween);
        TheScreens.resolutionSlideBack = false;
        ResolutionIndex = ResolutionIndex >= 3 ? 0 : ResolutionIndex + 1;
        ConfirmLatch = 1;
        break;
      case 1:
        RestartTween(FullScreenSlideTween);
        TheScreens.fullScreenSlideBack = false;
        WindowedChoice = 1 - WindowedChoice;
        ConfirmLatch = 1;
        break;
      case 3:
        OpenGameSettings();
        ConfirmLatch = 1;
        return 0;
      default:
        return Leave();
    }
  }
  if (!actions[GameAction::Up]) OptionsUpLatch = 0;
  if (!actions[GameAction::Down]) OptionsDownLatch = 0;
  if (!actions[GameAction::Menu]) ConfirmLatch = 0;
  return 0;
}

void ResetOptionsScreen() {
  OptionsTexture = 0;
  OptionsSheet = nullptr;
  ResolutionSprite = nullptr;
  FullScreenSprite = nullptr;
  ResolutionSlideTween = nullptr;
  FullScreenSlideTween = nullptr;
  ResolutionIndex = 0;
  WindowedChoice = 1;
  OptionsCursor = 0;
  OptionsUpLatch = 0;
  OptionsDownLatch = 0;
  TheScreens.optionsLeftLatch = 0;
  TheScreens.optionsRightLatch = 0;
  TheScreens.optionsLeaveLatch = 1;
  TheScreens.resolutionSlideBack = false;
  TheScreens.fullScreenSlideBack = false;
  ResetGameSettingsPage();
}

}  // namespace plodix
