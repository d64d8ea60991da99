/*
 * Opens one global record over the platform's pad service when it reports itself available, and
 * reads each of four slots into that record's own PadState.
 */
#include "input/controllers.h"

namespace plodix {

ControllerRecord* Controllers = nullptr;

ControllerRecord* OpenControllers() {
  Pads* pads = Plat().pads;
  if (!pads->Available()) return nullptr;
  auto* record = new ControllerRecord;
  record->device = pads;
  return record;
}

void InitControllers() {
  // Releasing first keeps a second call from leaking the earlier record.
  ResetControllers();
  Controllers = OpenControllers();
}

const PadState* ReadPad(ControllerRecord* controllers, int index) {
  if (!controllers || index < 0 || index > 3) return nullptr;
  PadState& pad = controllers->pads[static_cast<std::size_t>(index)];
  pad = PadState{};
  if (!controllers->device || !controllers->device->Read(index, &pad)) {
    // Cleared again because a failed Read may have written part of the slot.
    pad = PadState{};
    return nullptr;
  }
  return &pad;
}

void ResetControllers() {
  delete Controllers;
  Controllers = nullptr;
}

}  // namespace plodix
