#include "input/actions.h"

#include <cmath>

#include "input/controllers.h"
#include "input/settings.h"
#include "platform/platform.h"
#include "platform/rounding.h"

namespace plodix {

int ConfirmLatch = 0;

namespace {

// Held in the current snapshot; a code outside 0..255 (an edited settings
// file) is never held, and is checked before it is narrowed.
bool Held(const Keyboard* keyboard, std::int64_t code) {
  return code >= 0 && code <= 255 && keyboard->KeyDown(static_cast<int>(code));
}

// A player's key code is stored as a float; it is rounded (halves to even)
// before use, and anything that is not a number in range is never held.
bool Held(const Keyboard* keyboard, double code) {
  if (!(code > -0.5 && code < 255.5)) return false;  // also false for NaN
  return Held(keyboard, RoundHalfEven(code));
}

}  // namespace

ActionRecord ReadActions(const PlayerKeys* player, ActionRecord* into) {
  ActionRecord record = into ? *into : ActionRecord{};
  const int padIndex = player ? player->padIndex : 0;
  PadState pad;
  if (const PadState* read = ReadPad(Controllers, padIndex)) pad = *read;
  Keyboard* keyboard = Plat().keyboard;
  keyboard->Snapshot();
  const std::int32_t buttons = pad.buttons;
  auto button = [buttons](std::int32_t bit) { return (buttons & bit) != 0; };
  auto set = [&record](GameAction a, bool held) {
    if (held) record[a] = 1;
  };

  if (player) {
    set(GameAction::Up, Held(keyboard, player->keyUp) || pad.thumbLY > 0.8f || button(kPadDpadUp));
    set(GameAction::Down,
        Held(keyboard, player->keyDown) || pad.thumbLY < -0.5f || button(kPadDpadDown));
    set(GameAction::Left,
        Held(keyboard, player->keyLeft) || pad.thumbLX < -0.5f || button(kPadDpadLeft));
    set(GameAction::Right,
        Held(keyboard, player->keyRight) || pad.thumbLX > 0.5f || button(kPadDpadRight));
    // Pad slot 0 turns and holds with player 1's buttons, slot 1 with
    // player 2's; the other slots (never a player's) with the defaults.
    const int first = (padIndex == 1 ? 1 : 0) * kPadActionsPerPlayer;
    const bool bound = padIndex == 0 || padIndex == 1;
    auto padButton = [&](int action) {
      return button(bound ? PadBindings[first + action]
                         : static_cast<std::int32_t>(kPadSettingsKeys[action].defaultValue));
    };
    set(GameAction::RotateCW, Held(keyboard, player->keyRotateCW) || padButton(0));
    set(GameAction::RotateACW, Held(keyboard, player->keyRotateACW) || padButton(1));
    set(GameAction::Hold, Held(keyboard, player->keyHold) || padButton(2));
    set(GameAction::Menu, Held(keyboard, std::int64_t{kKeyEscape}));
  } else {
    auto either = [&](int p1, int p2) {
      return Held(keyboard, KeyBindings[p1]) || Held(keyboard, KeyBindings[p2]);
    };
    set(GameAction::Up, either(kP1Up, kP2Up) || button(kPadDpadUp));
    set(GameAction::Down, either(kP1Down, kP2Down) || button(kPadDpadDown));
    set(GameAction::Left, either(kP1Left, kP2Left) || button(kPadDpadLeft));
    set(GameAction::Right, either(kP1Right, kP2Right) || button(kPadDpadRight));
    set(GameAction::Menu, Held(keyboard, std::int64_t{kKeyReturn}) ||
                              Held(keyboard, std::int64_t{kKeyQ}) ||
                              button(kPadA | kPadB | kPadX | kPadY | kPadStart));
  }

  if (into) *into = record;
  return record;
}

void CopyKeyBindings(PlayerKeys& player, int first) {
  player.keyUp = static_cast<double>(KeyBindings[first + 0]);
  player.keyDown = static_cast<double>(KeyBindings[first + 1]);
  player.keyLeft = static_cast<double>(KeyBindings[first + 2]);
  player.keyRight = static_cast<double>(KeyBindings[first + 3]);
  player.keyRotateCW = static_cast<double>(KeyBindings[first + 4]);
  player.keyRotateACW = static_cast<double>(KeyBindings[first + 5]);
  player.keyHold = static_cast<double>(KeyBindings[first + 6]);
}

std::bitset<256> BoundKeys() {
  std::bitset<256> keys;
  // The menu keys ReadActions reads besides the bindings.
  for (const int code : {kKeyEscape, kKeyReturn, kKeyQ}) keys.set(static_cast<std::size_t>(code));
  for (const std::int64_t code : KeyBindings) {
    if (code >= 1 && code <= 255) keys.set(static_cast<std::size_t>(code));
  }
  return keys;
}

std::uint8_t PackActions(const ActionRecord& actions) {
  std::uint8_t bits = 0;
  for (int i = 0; i < kGameActionCount; ++i) {
    if (actions.flags[i]) bits = static_cast<std::uint8_t>(bits | (1u << i));
  }
  return bits;
}

ActionRecord UnpackActions(std::uint8_t bits) {
  ActionRecord actions;
  for (int i = 0; i < kGameActionCount; ++i) actions.flags[i] = (bits >> i) & 1u;
  return actions;
}

void ResetInput() {
  ResetSettings();
  ResetControllers();
  ConfirmLatch = 0;
}

}  // namespace plodix
