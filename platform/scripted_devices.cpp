/*
 * Answers the scripted keyboard's held keys and the scripted pads' slot states, as the script
 * runner set them.
 */
#include "platform/scripted_devices.h"

#include <algorithm>

namespace plodix {

bool ScriptedKeyboard::AnyKeyDown() const {
  return std::any_of(down.begin(), down.end(), [](bool d) { return d; });
}

bool ScriptedPads::Read(int slot, PadState* out) {
  // The slot is range-checked before connected is indexed.
  if (!available || slot < 0 || slot > 3 || !connected[slot]) return false;
  *out = state[slot];
  return true;
}

}  // namespace plodix
