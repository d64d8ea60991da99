/*
 * Maps the game's key codes to the browser's KeyboardEvent code names through a 256-entry table
 * built at compile time. In the Emscripten build, it also hands four kinds of news to optional
 * hook functions on the page's Module object: the run ending, frame timing, the bound-key list and
 * the full-screen choice. WebKeysBound and WebFullScreen keep function-local statics, so they only
 * reach the page when their value changes. The native build compiles every notifier to an empty
 * function, so callers need no platform checks.
 */
#include "platform/web_page.h"

#include <algorithm>
#include <array>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace plodix {

namespace {

// One table row: a game key code and the browser's name for that key.
struct KeyName {
  int code;
  const char* name;
};

// Every key the SDL keyboard reports (platform/sdl_keymap.cpp), by the name
// the browser gives it.
constexpr KeyName kKeyNames[] = {
    {0x01, "Escape"},         {0x02, "Digit1"},         {0x03, "Digit2"},
    {0x04, "Digit3"},         {0x05, "Digit4"},         {0x06, "Digit5"},
    {0x07, "Digit6"},         {0x08, "Digit7"},         {0x09, "Digit8"},
    {0x0A, "Digit9"},         {0x0B, "Digit0"},         {0x0C, "Minus"},
    {0x0D, "Equal"},          {0x0E, "Backspace"},      {0x0F, "Tab"},
    {0x10, "KeyQ"},           {0x11, "KeyW"},           {0x12, "KeyE"},
    {0x13, "KeyR"},           {0x14, "KeyT"},           {0x15, "KeyY"},
    {0x16, "KeyU"},           {0x17, "KeyI"},           {0x18, "KeyO"},
    {0x19, "KeyP"},           {0x1A, "BracketLeft"},    {0x1B, "BracketRight"},
    {0x1C, "Enter"},          {0x1D, "ControlLeft"},    {0x1E, "KeyA"},
    {0x1F, "KeyS"},           {0x20, "KeyD"},           {0x21, "KeyF"},
    {0x22, "KeyG"},           {0x23, "KeyH"},           {0x24, "KeyJ"},
    {0x25, "KeyK"},           {0x26, "KeyL"},           {0x27, "Semicolon"},
    {0x28, "Quote"},          {0x29, "Backquote"},      {0x2A, "ShiftLeft"},
    {0x2B, "Backslash"},      {0x2C, "KeyZ"},           {0x2D, "KeyX"},
    {0x2E, "KeyC"},           {0x2F, "KeyV"},           {0x30, "KeyB"},
    {0x31, "KeyN"},           {0x32, "KeyM"},           {0x33, "Comma"},
    {0x34, "Period"},         {0x35, "Slash"},          {0x36, "ShiftRight"},
    {0x37, "NumpadMultiply"}, {0x38, "AltLeft"},        {0x39, "Space"},
    {0x3A, "CapsLock"},       {0x3B, "F1"},             {0x3C, "F2"},
    {0x3D, "F3"},             {0x3E, "F4"},             {0x3F, "F5"},
    {0x40, "F6"},             {0x41, "F7"},             {0x42, "F8"},
    {0x43, "F9"},             {0x44, "F10"},            {0x45, "NumLock"},
    {0x46, "ScrollLock"},     {0x47, "Numpad7"},        {0x48, "Numpad8"},
    {0x49, "Numpad9"},        {0x4A, "NumpadSubtract"}, {0x4B, "Numpad4"},
    {0x4C, "Numpad5"},        {0x4D, "Numpad6"},        {0x4E, "NumpadAdd"},
    {0x4F, "Numpad1"},        {0x50, "Numpad2"},        {0x51, "Numpad3"},
    {0x52, "Numpad0"},        {0x53, "NumpadDecimal"},  {0x56, "IntlBackslash"},
    {0x57, "F11"},            {0x58, "F12"},            {0x64, "F13"},
    {0x65, "F14"},            {0x66, "F15"},            {0x70, "KanaMode"},
    {0x73, "IntlRo"},         {0x79, "Convert"},        {0x7B, "NonConvert"},
    {0x7D, "IntlYen"},        {0x8D, "NumpadEqual"},    {0x90, "MediaTrackPrevious"},
    {0x99, "MediaTrackNext"}, {0x9C, "NumpadEnter"},    {0x9D, "ControlRight"},
    {0xA0, "AudioVolumeMute"}, {0xA1, "LaunchApp2"},    {0xA2, "MediaPlayPause"},
    {0xA4, "MediaStop"},      {0xAE, "AudioVolumeDown"}, {0xB0, "AudioVolumeUp"},
    {0xB2, "BrowserHome"},    {0xB3, "NumpadComma"},    {0xB5, "NumpadDivide"},
    {0xB7, "PrintScreen"},    {0xB8, "AltRight"},       {0xC5, "Pause"},
    {0xC7, "Home"},           {0xC8, "ArrowUp"},        {0xC9, "PageUp"},
    {0xCB, "ArrowLeft"},      {0xCD, "ArrowRight"},     {0xCF, "End"},
    {0xD0, "ArrowDown"},      {0xD1, "PageDown"},       {0xD2, "Insert"},
    {0xD3, "Delete"},         {0xDB, "MetaLeft"},       {0xDC, "MetaRight"},
    {0xDD, "ContextMenu"},    {0xDE, "Power"},          {0xDF, "Sleep"},
    {0xE5, "BrowserSearch"},  {0xE6, "BrowserFavorites"}, {0xE7, "BrowserRefresh"},
    {0xE8, "BrowserStop"},    {0xE9, "BrowserForward"}, {0xEA, "BrowserBack"},
    {0xEB, "LaunchApp1"},     {0xEC, "LaunchMail"},     {0xED, "MediaSelect"},
};

// The array is value-initialised, so codes absent from kKeyNames stay nullptr; a code listed twice
// would keep its later name.
constexpr std::array<const char*, 256> BuildNames() {
  std::array<const char*, 256> names{};
  for (const KeyName& k : kKeyNames) names[static_cast<std::size_t>(k.code)] = k.name;
  return names;
}

// Built at compile time, so a lookup is a single indexed load and needs no initialisation at
// startup.
constexpr auto kNames = BuildNames();

}  // namespace

const char* BrowserKeyName(int keyCode) {
  // Keeps the index within the 256 entries; without this check, a negative code would turn into a
  // huge size_t index.
  if (keyCode < 0 || keyCode > 255) return nullptr;
  return kNames[static_cast<std::size_t>(keyCode)];
}

#ifdef __EMSCRIPTEN__

// The page's script (web/index.html) defines these functions on Module;
// without them (another page) nothing happens.
void WebRunEnded(int exitCode) {
  // The page may not define the hook, so the call is checked first; on such a page the
  // notification does nothing.
  EM_ASM({ if (Module.plodixRunEnded) Module.plodixRunEnded($0); }, exitCode);
}

void WebFrameDone(double milliseconds) {
  EM_ASM({ if (Module.plodixFrameDone) Module.plodixFrameDone($0); }, milliseconds);
}

void WebKeysBound(const std::bitset<256>& keyCodes) {
  static std::bitset<256> sent;
  static bool told = false;
  // The told flag separates the first call from an unchanged set, so the first set is always sent,
  // even an empty one.
  if (told && keyCodes == sent) return;
  told = true;
  sent = keyCodes;
  // The names, one a line.
  std::string list;
  for (int code = 0; code < 256; ++code) {
    if (!keyCodes.test(static_cast<std::size_t>(code))) continue;
    // Codes without a browser name are skipped, so the list can have fewer lines than keyCodes has
    // set bits.
    if (const char* name = BrowserKeyName(code)) list.append(name).append("\n");
  }
  // Only a pointer crosses to JavaScript; UTF8ToString copies the text during this synchronous
  // call, while list is still alive.
  EM_ASM({ if (Module.plodixKeysBound) Module.plodixKeysBound(UTF8ToString($0)); }, list.c_str());
}

void WebFullScreen(bool on) {
  // -1 means nothing has been sent yet, so the first call always reaches the page, whether on is
  // true or false.
  static int sent = -1;
  if (sent == (on ? 1 : 0)) return;
  sent = on ? 1 : 0;
  // The choice crosses as the integer 0 or 1 and becomes a JavaScript boolean on the page's side.
  EM_ASM({ if (Module.plodixFullScreen) Module.plodixFullScreen($0 !== 0); }, sent);
}

#else

// Native build: every notifier is empty, so the game can call them unconditionally.
void WebRunEnded(int) {}
void WebFrameDone(double) {}
void WebKeysBound(const std::bitset<256>&) {}
void WebFullScreen(bool) {}

#endif

}  // namespace plodix
