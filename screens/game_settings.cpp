// The game-settings page: a list of labelled values under the page title,
// scrolled so the selected row stays in view, with a help line at the foot.
// Up and Down choose a row, Left and Right change a value (held, they repeat),
// the menu key changes a value forward (wrapping) or starts a rebinding, and
// Escape, the pad's Back button or the "Back" row leave the page. A rebinding
// waits until everything held is let go, then takes the next key (or, for a
// pad row, the next bindable button of the player's pad or pad 0); Escape,
// or the pad's Start or Back, cancels it.
#include "screens/game_settings.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "font/bitmap_font.h"
#include "input/actions.h"
#include "input/controllers.h"
#include "input/key_names.h"
#include "input/settings.h"
#include "media/media.h"
#include "scene/scene.h"

namespace plodix {

namespace {

// Rows of the list: labels at kLabelX, values at kValueX, kRowsShown rows of
// kRowPitch pixels from kFirstRowY.
constexpr int kLabelX = 100;
constexpr int kValueX = 800;
constexpr int kFirstRowY = 150;
constexpr int kRowPitch = 48;
constexpr int kRowsShown = 10;
constexpr int kHelpY = 640;
constexpr float kRowScale = 0.3f;
constexpr float kSelectedScale = 0.36f;
constexpr float kHelpScale = 0.2f;
// A sideways key held this long repeats, every kSideRepeatMs.
constexpr std::int64_t kSideRepeatDelayMs = 400;
constexpr std::int64_t kSideRepeatMs = 60;
// How long the line about the last rebinding stays.
constexpr std::int64_t kNoticeMs = 2500;

// Entries 0..4 are the player settings, in kOptionalSettingsKeys order.
constexpr int kFirstKeyEntry = 5;
constexpr int kFirstPadEntry = kFirstKeyEntry + kKeyBindingCount;
constexpr int kBackEntry = kFirstPadEntry + kPadBindingCount;
static_assert(kBackEntry + 1 == kGameSettingsEntryCount);

// The step of each player setting, in kOptionalSettingsKeys order.
constexpr std::array<int, 5> kSteps = {5, 5, 25, 10, 1};
constexpr std::array<std::string_view, 5> kSettingLabels = {
    "Music volume", "Effects volume", "Repeat delay", "Repeat interval", "Handling"};
constexpr std::array<std::string_view, kP2Up> kActionLabels = {
    "hard drop", "soft drop", "move left", "move right", "turn clockwise", "turn anticlockwise",
    "hold"};
constexpr std::array<std::string_view, kPadActionsPerPlayer> kPadActionLabels = {
    "pad turn clockwise", "pad turn anticlockwise", "pad hold"};

// Bits of TheScreens.gameSettingsHeld: what was held last frame.
enum HeldBit : std::uint32_t {
  kHeldUp = 1,
  kHeldDown = 2,
  kHeldLeft = 4,
  kHeldRight = 8,
  kHeldConfirm = 16,
  kHeldEscape = 32,
  kHeldPadBack = 64,
  kHeldAll = 127,
};

std::int64_t& Top = TheScreens.gameSettingsTop;
bool& CaptureReady = TheScreens.gameSettingsCaptureReady;
std::uint32_t& Held = TheScreens.gameSettingsHeld;
std::int64_t& SideSince = TheScreens.gameSettingsSideSince;
std::int64_t& SideStep = TheScreens.gameSettingsSideStep;
std::string& Notice = TheScreens.gameSettingsNotice;
std::int64_t& NoticeAt = TheScreens.gameSettingsNoticeAt;

std::u16string Wide(std::string_view text) {
  std::u16string wide(text.size(), u' ');
  std::transform(text.begin(), text.end(), wide.begin(),
                 [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
  return wide;
}

std::string PlayerLabel(int player) { return player == 0 ? "Player 1 " : "Player 2 "; }

// A player setting moved one step up or down, onto the step grid (a value
// set by hand between two steps goes to the nearer one in that direction).
int Stepped(int value, int step, int direction, int minValue, int maxValue) {
  const int next = direction > 0 ? (value / step + 1) * step : ((value + step - 1) / step - 1) * step;
  return std::clamp(next, minValue, maxValue);
}

void ChangeSetting(int entry, int direction, bool wrap) {
  const OptionalSettingsKey& key = kOptionalSettingsKeys[static_cast<std::size_t>(entry)];
  int& value = Prefs.*key.field;
  const int before = value;
  if (wrap && value >= key.maxValue) {
    value = key.minValue;
  } else {
    value = Stepped(value, kSteps[static_cast<std::size_t>(entry)], direction, key.minValue,
                    key.maxValue);
  }
  if (value == before) return;
  if (key.field == &GameSettings::musicVolume || key.field == &GameSettings::effectsVolume) {
    ApplyVolumes(Prefs.musicVolume, Prefs.effectsVolume);
    // A sample of the new effects volume.
    if (key.field == &GameSettings::effectsVolume) PlaySound(SoundMove);
  }
}

void SetNotice(std::string text) {
  Notice = std::move(text);
  NoticeAt = NowMs();
}

// The buttons down on the pads a pad row listens to: the player's own and
// pad 0 (the menus' pad).
std::int32_t PadButtonsDown(int player) {
  std::int32_t buttons = 0;
  for (int slot : {0, player}) {
    if (const PadState* pad = ReadPad(Controllers, slot)) buttons |= pad->buttons;
  }
  return buttons;
}

// The key code or pad button of a key or pad row.
std::int64_t BindingOf(int row) {
  return row >= kFirstPadEntry ? PadBindings[static_cast<std::size_t>(row - kFirstPadEntry)]
                               : KeyBindings[static_cast<std::size_t>(row - kFirstKeyEntry)];
}

void EndCapture() {
  GameSettingsCapture = -1;
  Held = kHeldAll;  // nothing acts until let go
}

// One frame of a rebinding: waits for everything to be let go, then takes
// the next key or button.
void StepCapture(const Keyboard* keyboard) {
  const int entry = static_cast<int>(GameSettingsCapture);
  const bool padRow = entry >= kFirstPadEntry;
  const int player = padRow ? (entry - kFirstPadEntry) / kPadActionsPerPlayer
                            : (entry - kFirstKeyEntry) / kP2Up;
  const std::int32_t buttons = PadButtonsDown(player);
  // Escape cancels at any time (also while a stuck key keeps the wait from
  // ending); Start and Back, which may have started the wait, once let go.
  if (keyboard->KeyDown(kKeyEscape) || (CaptureReady && (buttons & (kPadStart | kPadBack)))) {
    SetNotice("Cancelled");
    EndCapture();
    return;
  }
  if (!CaptureReady) {
    CaptureReady = !keyboard->AnyKeyDown() && buttons == 0;
    return;
  }
  // The key or button pressed, if any.
  std::int64_t taken = -1;
  if (padRow) {
    for (std::int32_t button : kBindablePadButtons) {
      if (buttons & button) {
        taken = button;
        break;
      }
    }
  } else {
    for (int code = 1; code <= 255 && taken < 0; ++code) {
      if (keyboard->KeyDown(code)) taken = code;
    }
  }
  if (taken < 0) return;  // none yet, or a button that cannot be bound

  const int count = padRow ? kPadActionsPerPlayer : kP2Up;
  const int first = (padRow ? kFirstPadEntry : kFirstKeyEntry) + player * count;
  int partner = -1;  // the player's row that has it now
  for (int row = first; row < first + count; ++row) {
    if (row != entry && BindingOf(row) == taken) partner = row;
  }
  const BindResult result = padRow ? BindPadButton(player, entry - first, taken)
                                   : BindKey(player, entry - first, taken);
  Notice.clear();
  if (result == BindResult::kRefused) SetNotice(KeyName(taken) + " cannot be bound");
  if (result == BindResult::kSwapped) SetNotice("Swapped with " + GameSettingsEntryLabel(partner));
  // The other player may share a key (in a solo game both key sets drive the
  // one well); say so, as in versus that key moves both wells.
  if (!padRow && result != BindResult::kRefused) {
    const int otherFirst = kFirstKeyEntry + (1 - player) * kP2Up;
    for (int row = otherFirst; row < otherFirst + kP2Up; ++row) {
      if (BindingOf(row) == taken) {
        SetNotice(KeyName(taken) + " is also " + GameSettingsEntryLabel(row));
      }
    }
  }
  EndCapture();
}

void Draw() {
  constexpr std::u16string_view kTitle = u"GAME SETTINGS";
  DrawText(MainFont, (1280 - TextWidth(MainFont, kTitle, 1.0f)) / 2, 10, kTitle, 1.0f, 255, -1, 0,
           0.0f);
  for (std::int64_t i = Top; i < std::min<std::int64_t>(Top + kRowsShown, kGameSettingsEntryCount);
       ++i) {
    const int y = kFirstRowY + static_cast<int>(i - Top) * kRowPitch;
    const bool selected = i == GameSettingsCursor;
    const float scale = selected ? kSelectedScale : kRowScale;
    const int alpha = selected ? 255 : 200;
    const int entry = static_cast<int>(i);
    DrawText(MainFont, kLabelX, y, Wide(GameSettingsEntryLabel(entry)), scale, alpha, -1, 0, 0.0f);
    std::string value = GameSettingsEntryValue(entry);
    if (selected && entry < kFirstKeyEntry) value = "< " + value + " >";
    DrawText(MainFont, kValueX, y, Wide(value), scale, alpha,
             selected ? RGB(255, 220, 90) : -1, 0, 0.0f);
  }
  // Marks beside the first and last rows shown while more lie beyond them.
  if (Top > 0) DrawText(MainFont, kLabelX - 45, kFirstRowY, u"^", kRowScale, 200, -1, 0, 0.0f);
  if (Top + kRowsShown < kGameSettingsEntryCount) {
    DrawText(MainFont, kLabelX - 45, kFirstRowY + (kRowsShown - 1) * kRowPitch, u"v", kRowScale,
             200, -1, 0, 0.0f);
  }
  std::string help;
  if (GameSettingsCapture >= kFirstPadEntry) {
    help = "Press the new pad button (Escape, Start or Back cancels)";
  } else if (GameSettingsCapture >= 0) {
    help = "Press the new key (Escape cancels)";
  } else if (!Notice.empty() && NowMs() - NoticeAt < kNoticeMs) {
    help = Notice;
  } else {
    help =
        "Up/Down choose   Left/Right change   Return or A: change, rebind   "
        "Escape or pad Back: leave";
  }
  DrawText(MainFont, kLabelX, kHelpY, Wide(help), kHelpScale, 255, -1, 0, 0.0f);
}

// Leaves the page: saves (a refused save has said why on stderr) and closes.
int Leave() {
  static_cast<void>(SaveGameSettings());
  GameSettingsOpen = false;
  GameSettingsCapture = -1;
  return 1;
}

}  // namespace

std::string GameSettingsEntryLabel(int entry) {
  if (entry < 0 || entry >= kGameSettingsEntryCount) return {};
  if (entry < kFirstKeyEntry) return std::string(kSettingLabels[static_cast<std::size_t>(entry)]);
  if (entry < kFirstPadEntry) {
    const int i = entry - kFirstKeyEntry;
    return PlayerLabel(i / kP2Up) + std::string(kActionLabels[static_cast<std::size_t>(i % kP2Up)]);
  }
  if (entry < kBackEntry) {
    const int i = entry - kFirstPadEntry;
    return PlayerLabel(i / kPadActionsPerPlayer) +
           std::string(kPadActionLabels[static_cast<std::size_t>(i % kPadActionsPerPlayer)]);
  }
  return "Back";
}

std::string GameSettingsEntryValue(int entry) {
  if (entry < 0 || entry >= kBackEntry) {
    return {};
  }
  if (entry == GameSettingsCapture) return "...";
  if (entry < kFirstKeyEntry) {
    const OptionalSettingsKey& key = kOptionalSettingsKeys[static_cast<std::size_t>(entry)];
    const int value = Prefs.*key.field;
    if (key.field == &GameSettings::handling) return HandlingName(value);
    if (key.field == &GameSettings::repeatDelay || key.field == &GameSettings::repeatInterval)
      return std::to_string(value) + " ms";
    return std::to_string(value);
  }
  if (entry < kFirstPadEntry) return KeyName(KeyBindings[entry - kFirstKeyEntry]);
  return PadButtonName(PadBindings[entry - kFirstPadEntry]);
}

void OpenGameSettings() {
  ResetGameSettingsPage();
  GameSettingsOpen = true;
}

int GameSettingsScreen() {
  Draw();
  RenderScene();

  const ActionRecord actions = ReadActions(nullptr);  // also the keyboard snapshot
  const Keyboard* keyboard = Plat().keyboard;
  if (GameSettingsCapture >= 0) {
    StepCapture(keyboard);
    return 0;
  }

  PadState pad;
  if (const PadState* read = ReadPad(Controllers, 0)) pad = *read;
  std::uint32_t now = 0;
  if (actions[GameAction::Up]) now |= kHeldUp;
  if (actions[GameAction::Down]) now |= kHeldDown;
  if (actions[GameAction::Left]) now |= kHeldLeft;
  if (actions[GameAction::Right]) now |= kHeldRight;
  if (actions[GameAction::Menu]) now |= kHeldConfirm;
  if (keyboard->KeyDown(kKeyEscape)) now |= kHeldEscape;
  if (pad.buttons & kPadBack) now |= kHeldPadBack;
  const std::uint32_t pressed = now & ~Held;
  Held = now;

  if (pressed & (kHeldEscape | kHeldPadBack)) return Leave();
  if ((pressed & kHeldUp) && GameSettingsCursor > 0) --GameSettingsCursor;
  if ((pressed & kHeldDown) && GameSettingsCursor < kGameSettingsEntryCount - 1)
    ++GameSettingsCursor;
  Top = std::clamp<std::int64_t>(Top, GameSettingsCursor - kRowsShown + 1, GameSettingsCursor);
  const int entry = static_cast<int>(GameSettingsCursor);

  // Sideways: once on the press, then repeating while held.
  const int side = (now & kHeldRight) ? 1 : (now & kHeldLeft) ? -1 : 0;
  if (side != 0 && entry < kFirstKeyEntry) {
    const std::int64_t t = NowMs();
    bool step = false;
    if (pressed & (kHeldLeft | kHeldRight)) {
      SideSince = SideStep = t;
      step = true;
    } else if (t - SideSince >= kSideRepeatDelayMs && t - SideStep >= kSideRepeatMs) {
      SideStep = t;
      step = true;
    }
    if (step) ChangeSetting(entry, side, false);
  }

  if (pressed & kHeldConfirm) {
    if (entry == kBackEntry) {
      ConfirmLatch = 1;
      return Leave();
    }
    if (entry < kFirstKeyEntry) {
      ChangeSetting(entry, 1, true);
    } else {
      GameSettingsCapture = entry;
      CaptureReady = false;
      Notice.clear();
    }
  }
  return 0;
}

void ResetGameSettingsPage() {
  GameSettingsOpen = false;
  GameSettingsCursor = 0;
  Top = 0;
  GameSettingsCapture = -1;
  CaptureReady = false;
  Held = kHeldAll;
  SideSince = SideStep = 0;
  Notice.clear();
  NoticeAt = 0;
}

}  // namespace plodix
