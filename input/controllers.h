// Game controllers: up to four pad slots read through the platform's pad
// service (SDL game controllers) into normalised PadState records.
// Uses: platform (pads).
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace plodix {

// The usable controller service and one PadState per slot. Player 1 uses slot
// 0, player 2 slot 1, menus slot 0.
struct ControllerRecord {
  const char* library = "SDL game controllers";
  Pads* device = nullptr;  // the pad service read by ReadPad
  std::array<PadState, 4> pads{};
};

// The global record; null when no usable pad service was found.
extern ControllerRecord* Controllers;

// A new record, or null when Plat().pads is not available.
ControllerRecord* OpenControllers();
// Stores OpenControllers() in Controllers (releasing an earlier record).
void InitControllers();
// Reads slot index now. Null for a null record, an index outside 0..3 (no
// device is asked) or an empty slot. The result belongs to the record and is
// overwritten by the next read of the same slot.
const PadState* ReadPad(ControllerRecord* controllers, int index);
// Releases Controllers and sets it to null.
void ResetControllers();

}  // namespace plodix
