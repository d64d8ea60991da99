// The text rules of the settings file, as pure functions from bytes to bytes
// (no files, no folders): its encodings (UTF-8 with a byte-order mark, UTF-16
// LE or BE with one, eight-bit text without a mark such as Windows-1252, kept
// as bytes), its line ends (CR LF, LF, a lone CR), finding a key, reading an
// integer, and replacing or adding key lines while every other line stays
// byte for byte. Uses platform/utf8 for UTF-16 lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plodix {

// How the settings file's text is stored. The game writes UTF-8 with a
// byte-order mark; a file saved in another encoding keeps it when rewritten.
// Eight-bit files (UTF-8 with or without the mark, or Windows-1252 without
// it) are read byte for byte: keys, values and the signs that matter are
// ASCII in either, and every other byte is kept as it is.
enum class SettingsEncoding { kEightBit, kUtf16Le, kUtf16Be };

// One line of the settings file. bytes and end are stored in the file's own
// encoding; end is CR LF, LF, a lone CR, or empty on a last line without one.
// text is what keys and values are read from: bytes itself in an eight-bit
// file, the line in UTF-8 in a UTF-16 one.
struct SettingsLine {
  std::string bytes;
  std::string end;
  std::string text;
};

struct SettingsText {
  SettingsEncoding encoding = SettingsEncoding::kEightBit;
  std::string mark;  // the byte-order mark the file starts with, or empty
  std::vector<SettingsLine> lines;
  // A byte left over after the last whole UTF-16 code unit: kept at the end
  // of the file, where it cannot shift the code units of lines added after it.
  std::string tail;
};

// The file's bytes as lines; the mark, the lines' bytes and ends and the tail
// joined again give back exactly the bytes given. A UTF-16 file is known by its
// byte-order mark (either byte order).
SettingsText SplitSettingsText(std::string_view bytes);
// Whether the text reads as a settings file: at most half of its lines are
// something other than blank lines, ";" comments, section lines or
// "Key = Value" lines.
bool LooksLikeSettingsText(const SettingsText& text);
// Index of the first line holding the key (compared without regard to
// case) before any section line, or -1.
int FindIniKey(const std::vector<SettingsLine>& lines, std::string_view name);
// The value of the key as a signed decimal after optional blanks, or
// defaultValue when the key is missing. A value that does not begin with a
// number reads 0; one beyond the 64-bit range stops at its end.
std::int64_t ReadIniInteger(const std::vector<SettingsLine>& lines, std::string_view name,
                            std::int64_t defaultValue);
// "Name = value".
std::string IniKeyLine(std::string_view name, std::int64_t value);
// A file as the game writes it: the UTF-8 mark, an empty line, then the given
// key lines, every line ending in CR LF.
std::string NewIniText(const std::vector<std::string>& keyLines);

// One key to store and its value.
struct IniInteger {
  std::string_view name;
  std::int64_t value;
};
// The file with the keys set to the values given: each found key's line gets
// the new value (keeping its indent, its key's spelling and its line end),
// keys not found are added, in the order given, after the last line before
// any section, with the line end the file already uses (CR LF in a file
// without one). Every other line, the mark and the encoding stay byte for
// byte.
std::string SetIniIntegers(std::string_view bytes, std::span<const IniInteger> values);

}  // namespace plodix
