// The INI text rules on their own: bytes in, bytes out, no folders.
#include "input/ini_text.h"

#include <gtest/gtest.h>

#include <string>

#include "input/settings.h"
#include "support/utf16_text.h"

namespace plodix {
namespace {

// Storing the display keys in files of every encoding and line end: only the
// three keys' lines change or are added. (The saving around it, with its
// refusals and the file replacement, is tested with real folders in
// settings_test.cpp.)
TEST(IniText, RewriteKeepsEveryOtherLineByteForByte) {
  struct Case {
    const char* name;
    std::string before;
    int index, fullScreen;
    std::string after;
  };
  const Case cases[] = {
      {"only the first of duplicates", "Width = 1\r\nWidth = 2\r\nHeight = 3\r\nFullScreen = 1\r\n",
       0, 0, "Width = 1280\r\nWidth = 2\r\nHeight = 720\r\nFullScreen = 0\r\n"},
      {"added keys stay before a section", "Width = 1\r\n[Other]\r\nHeight = 3\r\n", 2, 1,
       "Width = 1680\r\nHeight = 1050\r\nFullScreen = 1\r\n[Other]\r\nHeight = 3\r\n"},
      {"UTF-8 without mark kept", "; caf\xC3\xA9\nWidth = 1\n", 0, 0,
       "; caf\xC3\xA9\nWidth = 1280\nHeight = 720\nFullScreen = 0\n"},
      {"Windows-1252 bytes kept", "; \x80 \x93mine\x94 caf\xE9\r\nWidth = 1\r\nP1Up = 30\r\n", 0, 0,
       "; \x80 \x93mine\x94 caf\xE9\r\nWidth = 1280\r\nP1Up = 30\r\nHeight = 720\r\nFullScreen = "
       "0\r\n"},
      {"lone CR line ends", "; mine\rWidth = 1000\rP1Up = 30\r[Extra]\rX = 1", 1, 0,
       "; mine\rWidth = 1366\rP1Up = 30\rHeight = 768\rFullScreen = 0\r[Extra]\rX = 1"},
      {"each line keeps its own line end", "Width = 1\r\n; a\rP1Up = 2\nHeight = 3", 0, 0,
       "Width = 1280\r\n; a\rP1Up = 2\nHeight = 720\r\nFullScreen = 0\r\n"},
      {"last line gets a line end before an added key", "P1Up = 2", 0, 1,
       "P1Up = 2\r\nWidth = 1280\r\nHeight = 720\r\nFullScreen = 1\r\n"},
      {"UTF-16 LE", Utf16(u"; caf\u00E9 \u20AC\r\nwidth=1000\r\nP1Up = 30\r\n", false), 1, 1,
       Utf16(
           u"; caf\u00E9 \u20AC\r\nwidth = 1366\r\nP1Up = 30\r\nHeight = 768\r\nFullScreen = 1\r\n",
           false)},
      {"UTF-16 BE, lone CR", Utf16(u"; \u201Cmine\u201D\rHeight = 5\rP1Up = 30\r", true), 2, 0,
       Utf16(u"; \u201Cmine\u201D\rHeight = 1050\rP1Up = 30\rWidth = 1680\rFullScreen = 0\r",
             true)},
      {"UTF-16 odd last byte stays last", Utf16(u"P1Up = 9", false) + "7", 0, 0,
       Utf16(u"P1Up = 9\r\nWidth = 1280\r\nHeight = 720\r\nFullScreen = 0\r\n", false) + "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Resolution& size = ResolutionTable[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(RewriteDisplayKeys(c.before, size.width, size.height, c.fullScreen), c.after);
  }
}

}  // namespace
}  // namespace plodix
