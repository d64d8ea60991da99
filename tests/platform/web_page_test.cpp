#include "platform/web_page.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <string>

#include "platform/sdl_keymap.h"

namespace plodix {
namespace {

TEST(BrowserKeyName, NamesKeysByTheirPlace) {
  const struct {
    int code;
    const char* name;  // nullptr: no key
  } cases[] = {
      {0x10, "KeyQ"},        {0x27, "Semicolon"},   {0x39, "Space"},     {0x1C, "Enter"},
      {0x9C, "NumpadEnter"}, {0x48, "Numpad8"},     {0x0B, "Digit0"},    {0xC8, "ArrowUp"},
      {0xD0, "ArrowDown"},   {0x1D, "ControlLeft"}, {0x9D, "ControlRight"}, {0xB8, "AltRight"},
      {0x3F, "F5"},          {0x57, "F11"},         {0x45, "NumLock"},   {0xC5, "Pause"},
      {0x00, nullptr},       {0x54, nullptr},       {0xFF, nullptr},     {-1, nullptr},
      {256, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const char* name = BrowserKeyName(c.code);
    if (!c.name) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, c.name);
    }
  }
}

// Every key the keyboard can report can be bound, so the page must be able
// to name it; two keys never share a name.
TEST(BrowserKeyName, EveryReportedKeyHasItsOwnName) {
  std::map<std::string, int> owner;
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    const int code = DikFromSdlScancode(scancode);
    if (code == 0) continue;
    const char* name = BrowserKeyName(code);
    ASSERT_NE(name, nullptr) << "key code " << code;
    const auto [at, added] = owner.emplace(name, code);
    EXPECT_TRUE(added || at->second == code) << name << " names " << at->second << " and " << code;
  }
}

}  // namespace
}  // namespace plodix
