// Translation of SDL scancodes to the DirectInput scan codes (DIK_*) that the
// game and Settings.ini use as key codes.
// Uses: nothing (SDL scan codes in, DirectInput codes out).
#pragma once

namespace plodix {

// DirectInput scan code (1..255) of an SDL scancode; 0 for keys DirectInput
// has no code for and for values outside SDL's scancode range.
int DikFromSdlScancode(int scancode);

}  // namespace plodix
