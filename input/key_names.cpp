/*
 * Turns stored binding codes into names a player reads, by a linear search of two constant tables:
 * scan codes with key names, and pad button constants with short names. Both tables share one
 * entry type, so the same search shape serves keys and buttons. A scan code in range but missing
 * from the table still gets a name built from its number, while an unknown pad button has no such
 * fallback and reads "None". Nothing here holds state; each call returns a fresh string copied
 * from the table.
 */
#include "input/key_names.h"

#include <array>
#include <string_view>

#include "platform/platform.h"

namespace plodix {

namespace {

// code holds a scan code in the key table and a pad button constant in the pad table; name points
// at a literal, so entries need no storage of their own.
struct NamedKey {
  int code;
  std::string_view name;
};

// Every key the platform's keyboard reports, by DirectInput scan code.
constexpr NamedKey kKeyNames[] = {
    {0x01, "Escape"},        {0x02, "1"},
    {0x03, "2"},             {0x04, "3"},
    {0x05, "4"},             {0x06, "5"},
    {0x07, "6"},             {0x08, "7"},
    {0x09, "8"},             {0x0A, "9"},
    {0x0B, "0"},             {0x0C, "Minus"},
    {0x0D, "Equals"},        {0x0E, "Backspace"},
    {0x0F, "Tab"},           {0x10, "Q"},
    {0x11, "W"},             {0x12, "E"},
    {0x13, "R"},             {0x14, "T"},
    {0x15, "Y"},             {0x16, "U"},
    {0x17, "I"},             {0x18, "O"},
    {0x19, "P"},             {0x1A, "Left bracket"},
    {0x1B, "Right bracket"}, {0x1C, "Return"},
    {0x1D, "Left Ctrl"},     {0x1E, "A"},
    {0x1F, "S"},             {0x20, "D"},
    {0x21, "F"},             {0x22, "G"},
    {0x23, "H"},             {0x24, "J"},
    {0x25, "K"},             {0x26, "L"},
    {0x27, "Semicolon"},     {0x28, "Apostrophe"},
    {0x29, "Grave"},         {0x2A, "Left Shift"},
    {0x2B, "Backslash"},     {0x2C, "Z"},
    {0x2D, "X"},             {0x2E, "C"},
    {0x2F, "V"},             {0x30, "B"},
    {0x31, "N"},             {0x32, "M"},
    {0x33, "Comma"},         {0x34, "Period"},
    {0x35, "Slash"},         {0x36, "Right Shift"},
    {0x37, "Numpad *"},      {0x38, "Left Alt"},
    {0x39, "Space"},         {0x3A, "Caps Lock"},
    {0x3B, "F1"},            {0x3C, "F2"},
    {0x3D, "F3"},            {0x3E, "F4"},
    {0x3F, "F5"},            {0x40, "F6"},
    {0x41, "F7"},            {0x42, "F8"},
    {0x43, "F9"},            {0x44, "F10"},
    {0x45, "Num Lock"},      {0x46, "Scroll Lock"},
    {0x47, "Numpad 7"},      {0x48, "Numpad 8"},
    {0x49, "Numpad 9"},      {0x4A, "Numpad -"},
    {0x4B, "Numpad 4"},      {0x4C, "Numpad 5"},
    {0x4D, "Numpad 6"},      {0x4E, "Numpad +"},
    {0x4F, "Numpad 1"},      {0x50, "Numpad 2"},
    {0x51, "Numpad 3"},      {0x52, "Numpad 0"},
    {0x53, "Numpad ."},      {0x56, "Less than"},
    {0x57, "F11"},           {0x58, "F12"},
    {0x64, "F13"},           {0x65, "F14"},
    {0x66, "F15"},           {0x70, "Kana"},
    {0x73, "Ro"},            {0x79, "Convert"},
    {0x7B, "No convert"},    {0x7D, "Yen"},
    {0x8D, "Numpad ="},      {0x90, "Previous track"},
    {0x99, "Next track"},    {0x9C, "Numpad Enter"},
    {0x9D, "Right Ctrl"},    {0xA0, "Mute"},
    {0xA1, "Calculator"},    {0xA2, "Play"},
    {0xA4, "Stop"},          {0xAE, "Volume down"},
    {0xB0, "Volume up"},     {0xB2, "Web home"},
    {0xB3, "Numpad ,"},      {0xB5, "Numpad /"},
    {0xB7, "Print Screen"},  {0xB8, "Right Alt"},
    {0xC5, "Pause"},         {0xC7, "Home"},
    {0xC8, "Up arrow"},      {0xC9, "Page Up"},
    {0xCB, "Left arrow"},    {0xCD, "Right arrow"},
    {0xCF, "End"},           {0xD0, "Down arrow"},
    {0xD1, "Page Down"},     {0xD2, "Insert"},
    {0xD3, "Delete"},        {0xDB, "Left Windows"},
    {0xDC, "Right Windows"}, {0xDD, "Menu"},
    {0xDE, "Power"},         {0xDF, "Sleep"},
    {0xE5, "Web search"},    {0xE6, "Web favourites"},
    {0xE7, "Web refresh"},   {0xE8, "Web stop"},
    {0xE9, "Web forward"},   {0xEA, "Web back"},
    {0xEB, "My computer"},   {0xEC, "Mail"},
    {0xED, "Media select"},
};

// Lists Start, Back and the d-pad as well as the bindable buttons, so a name exists for every
// button these entries cover, bound or not.
constexpr NamedKey kPadButtonNames[] = {
    {kPadA, "A"},
    {kPadB, "B"},
    {kPadX, "X"},
    {kPadY, "Y"},
    {kPadLeftShoulder, "LB"},
    {kPadRightShoulder, "RB"},
    {kPadLeftThumb, "Left stick press"},
    {kPadRightThumb, "Right stick press"},
    {kPadStart, "Start"},
    {kPadBack, "Back"},
    {kPadDpadUp, "D-pad up"},
    {kPadDpadDown, "D-pad down"},
    {kPadDpadLeft, "D-pad left"},
    {kPadDpadRight, "D-pad right"},
};

}  // namespace

// The range check runs before the search: -1 or 300 give "None", while 0 and 0x54 are in range but
// have no entry and give "Key 0" and "Key 84".
std::string KeyName(std::int64_t code) {
  if (code < 0 || code > 255) return "None";
  for (const NamedKey& key : kKeyNames) {
    if (key.code == code) return std::string(key.name);
  }
  return "Key " + std::to_string(code);
}

// No range check: the value is only compared for equality, so any value that matches no entry,
// including 0, reads "None".
std::string PadButtonName(std::int32_t button) {
  for (const NamedKey& key : kPadButtonNames) {
    if (key.code == button) return std::string(key.name);
  }
  return "None";
}

}  // namespace plodix
