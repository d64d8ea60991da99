// Names shown for keys and pad buttons where a player sees a binding: the
// DirectInput scan codes the game stores ("Left arrow", "Numpad 8", "K") and
// the pad buttons a player may bind ("A", "LB").
// Uses: platform (the pad button bits).
#pragma once

#include <cstdint>
#include <string>

namespace plodix {

// The name of a DirectInput scan code; "Key <code>" for a code no known key
// has (a hand-edited file), "None" for a code outside 0..255.
std::string KeyName(std::int64_t code);

// The name of a pad button bit ("A", "B", "X", "Y", "LB", "RB", "Left stick
// press", ...); "None" for anything else.
std::string PadButtonName(std::int32_t button);

}  // namespace plodix
