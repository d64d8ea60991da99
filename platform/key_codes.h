// The key codes the game names: DirectInput scan codes (DIK_*), which are the
// game's key codes everywhere (the keyboard service, Settings.ini, scripts).
// The full table of names the options screen shows is input/key_names.cpp.
// Uses: nothing else of the game.
#pragma once

namespace plodix {

inline constexpr int kKeyEscape = 0x01;
// The digits of the main block: 1..9 are kKey1 + 0..8; 0 comes after 9.
inline constexpr int kKey1 = 0x02;
inline constexpr int kKey9 = 0x0A;
inline constexpr int kKey0 = 0x0B;
inline constexpr int kKeyBackspace = 0x0E;
inline constexpr int kKeyQ = 0x10;
inline constexpr int kKeyW = 0x11;
inline constexpr int kKeyO = 0x18;
inline constexpr int kKeyReturn = 0x1C;
inline constexpr int kKeyK = 0x25;
inline constexpr int kKeyL = 0x26;
inline constexpr int kKeySemicolon = 0x27;
inline constexpr int kKeyPeriod = 0x34;
inline constexpr int kKeySpace = 0x39;
inline constexpr int kKeyNumpad7 = 0x47;
inline constexpr int kKeyNumpad8 = 0x48;
inline constexpr int kKeyNumpad9 = 0x49;
inline constexpr int kKeyNumpad4 = 0x4B;
inline constexpr int kKeyNumpad5 = 0x4C;
inline constexpr int kKeyNumpad6 = 0x4D;
inline constexpr int kKeyNumpad1 = 0x4F;
inline constexpr int kKeyNumpad2 = 0x50;
inline constexpr int kKeyNumpad3 = 0x51;
inline constexpr int kKeyNumpad0 = 0x52;
inline constexpr int kKeyNumpadPeriod = 0x53;
inline constexpr int kKeyUp = 0xC8;
inline constexpr int kKeyLeft = 0xCB;
inline constexpr int kKeyRight = 0xCD;
inline constexpr int kKeyDown = 0xD0;

}  // namespace plodix
