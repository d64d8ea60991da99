// Action input: which of the eight game actions the keyboard and a game
// controller hold right now. A player reading uses one player's keys and
// pad; the menu reading accepts both players' navigation keys and pad 0.
#pragma once

#include <array>
#include <cstdint>

namespace plodix {

struct PlayerState;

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

// DirectInput scan codes the action reading knows by itself.
inline constexpr int kKeyEscape = 1;
inline constexpr int kKeyQ = 16;
inline constexpr int kKeyReturn = 28;

// The latch of the screens' confirming input, shared so that a confirm held
// across a change of screen acts only once. 0 at start.
extern int ConfirmLatch;

// Reads the held actions: player's keys and pad for a player reading, the
// menu reading for a null player. Starts from *into when given (flags already
// set stay set; the result is also stored there) or from all zeros. Only ever
// sets flags. Takes a fresh keyboard snapshot and pad read.
ActionRecord ReadActions(const PlayerState* player, ActionRecord* into = nullptr);

// Start-up state of everything in input/: settings globals, controllers and
// ConfirmLatch.
void ResetInput();

}  // namespace plodix
