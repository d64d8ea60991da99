// Action input: which of the eight game actions the keyboard and a game
// controller hold right now. A player reading uses one player's keys and
// pad; the menu reading accepts both players' navigation keys and pad 0.
// Uses: input/controllers.h, input/settings.h (key bindings), platform (keyboard,
// key codes).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/key_codes.h"

namespace plodix {

// Index of a flag in ActionRecord.
enum class GameAction : int {
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  RotateCW = 4,
  RotateACW = 5,
  Hold = 6,
  Menu = 7,
};
inline constexpr int kGameActionCount = 8;

// Eight flags in GameAction order: 1 = held in this frame's snapshot.
struct ActionRecord {
  std::array<std::uint8_t, kGameActionCount> flags{};
  std::uint8_t& operator[](GameAction a) { return flags[static_cast<int>(a)]; }
  std::uint8_t operator[](GameAction a) const { return flags[static_cast<int>(a)]; }
};

// A frame's actions as one byte, as replay files and online messages carry
// them: bit i set = flag i held.
std::uint8_t PackActions(const ActionRecord& actions);
ActionRecord UnpackActions(std::uint8_t bits);


// One player's keys as the game stores them (DirectInput scan codes kept as
// numbers, rounded when read) and the pad slot. The game's player record
// (PlayerState in game/player.h) is one of these, so the rules above hand
// their records in; this layer knows nothing of them.
struct PlayerKeys {
  double keyUp = 0;
  double keyDown = 0;
  double keyLeft = 0;
  double keyRight = 0;
  double keyRotateCW = 0;
  double keyRotateACW = 0;
  double keyHold = 0;
  std::uint8_t padIndex = 0;
  bool operator==(const PlayerKeys&) const = default;
};

// Sets a player's keys from KeyBindings, from index first (kP1Up or kP2Up)
// on.
void CopyKeyBindings(PlayerKeys& player, int first);

// The latch of the screens' confirming input, shared so that a confirm held
// across a change of screen acts only once. 0 at start.
extern int ConfirmLatch;

// Reads the held actions: the player's keys and pad for a player reading,
// the menu reading for null keys. Starts from *into when given (flags already
// set stay set; the result is also stored there) or from all zeros. Only ever
// sets flags. Takes a fresh keyboard snapshot and pad read.
ActionRecord ReadActions(const PlayerKeys* player, ActionRecord* into = nullptr);

// The keys the players and the menus act on, by key code (bit n for code n):
// every player's bound key (those that name a key, 1..255) and the menu keys
// (Escape, Return, Q). Capturing a new binding and the credits take any key
// besides. A plain value: asked every browser frame, it allocates nothing.
std::bitset<256> BoundKeys();

// Start-up state of everything in input/: settings globals, controllers and
// ConfirmLatch.
void ResetInput();

}  // namespace plodix
