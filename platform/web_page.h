// What the game tells the web page it runs in (the browser build); in the
// native game these do nothing.
#pragma once

#include <bitset>

namespace plodix {

// The run ended with this exit code: the page shows it and reads what a
// script wrote.
void WebRunEnded(int exitCode);

// A frame ran and took this many milliseconds (the page counts frames and
// keeps their costs).
void WebFrameDone(double milliseconds);

// The keys the game acts on (bit n for key code n): the page keeps the
// browser's own action of every other key (reload, the address bar ...).
// Tells the page only when the set changed since the last call.
void WebKeysBound(const std::bitset<256>& keyCodes);

// The player chose full screen (true) or a window (false): the page asks the
// browser at once, or at the next click or key when the browser wants one
// first. Tells the page only when the choice changed since the last call.
void WebFullScreen(bool on);

// True where full screen takes effect at once (the browser), so choosing it
// asks for no restart.
#ifdef __EMSCRIPTEN__
inline constexpr bool kFullScreenAtOnce = true;
#else
inline constexpr bool kFullScreenAtOnce = false;
#endif

// The browser's name of a key (the `code` of its keyboard events, which
// names the key by its place on the board, as the game's key codes do);
// nullptr for codes that name no key.
const char* BrowserKeyName(int keyCode);

}  // namespace plodix
