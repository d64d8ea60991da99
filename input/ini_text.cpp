#include "input/ini_text.h"

#include <limits>

#include "platform/utf8.h"

namespace plodix {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kNewline = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Bytes per code unit and one code unit at a byte offset.
std::size_t UnitSize(SettingsEncoding encoding) {
  return encoding == SettingsEncoding::kEightBit ? 1 : 2;
}

std::uint32_t UnitAt(std::string_view s, std::size_t i, SettingsEncoding encoding) {
  const auto byte = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[k]));
  };
  switch (encoding) {
    case SettingsEncoding::kUtf16Le:
      return byte(i) | byte(i + 1) << 8;
    case SettingsEncoding::kUtf16Be:
      return byte(i) << 8 | byte(i + 1);
    case SettingsEncoding::kEightBit:
      break;
  }
  return byte(i);
}

// UTF-16 code units in UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view units, SettingsEncoding encoding) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    std::uint32_t cp = UnitAt(units, i, encoding);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < units.size()) {
      const std::uint32_t low = UnitAt(units, i + 2, encoding);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    AppendUtf8(&out, static_cast<char32_t>(cp));
  }
  return out;
}

// ASCII text in the file's encoding (the lines the game writes are ASCII).
std::string EncodeAscii(std::string_view ascii, SettingsEncoding encoding) {
  if (encoding == SettingsEncoding::kEightBit) return std::string(ascii);
  std::string out;
  out.reserve(ascii.size() * 2);
  for (char c : ascii) {
    if (encoding == SettingsEncoding::kUtf16Le) {
      out += c;
      out += '\0';
    } else {
      out += '\0';
      out += c;
    }
  }
  return out;
}

SettingsLine MakeLine(std::string_view bytes, std::string_view end, SettingsEncoding encoding) {
  SettingsLine line{std::string(bytes), std::string(end), {}};
  line.text = encoding == SettingsEncoding::kEightBit ? line.bytes : Utf16ToUtf8(bytes, encoding);
  return line;
}

// Where the key of a line ends (the position of its "="), or npos for a
// comment, a blank line or a line without "=".
std::size_t EqualsSign(std::string_view line) {
  const std::string_view body = TrimLeft(line);
  if (body.empty() || body.front() == ';') return std::string::npos;
  return line.find('=');
}

bool IsSectionLine(std::string_view line) {
  const std::string_view body = TrimLeft(line);
  return !body.empty() && body.front() == '[';
}

// A signed decimal after optional blanks; a value that does not begin with a
// number reads 0, one beyond the 64-bit range stops at its end.
std::int64_t ParseInteger(std::string_view value) {
  value = TrimLeft(value);
  bool negative = false;
  if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  // Accumulate as a negative number so that the minimum fits.
  std::int64_t result = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (char c : value) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    if (result < (kMin + digit) / 10) {
      result = kMin;
      break;
    }
    result = result * 10 - digit;
  }
  if (negative) return result;
  return result == kMin ? std::numeric_limits<std::int64_t>::max() : -result;
}

}  // namespace

// Index of the first line holding the key before any section line, or -1.
int FindIniKey(const std::vector<SettingsLine>& lines, std::string_view name) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = lines[i].text;
    if (IsSectionLine(text)) break;
    const std::size_t eq = EqualsSign(text);
    if (eq == std::string::npos) continue;
    const std::string_view key = TrimRight(TrimLeft(text.substr(0, eq)));
    if (EqualsIgnoringCase(key, name)) return static_cast<int>(i);
  }
  return -1;
}

std::int64_t ReadIniInteger(const std::vector<SettingsLine>& lines, std::string_view name,
                            std::int64_t defaultValue) {
  const int index = FindIniKey(lines, name);
  if (index < 0) return defaultValue;
  const std::string& text = lines[static_cast<std::size_t>(index)].text;
  return ParseInteger(std::string_view(text).substr(text.find('=') + 1));
}

std::string IniKeyLine(std::string_view name, std::int64_t value) {
  return std::string(name) + " = " + std::to_string(value);
}

// A file as the game writes it: the mark, an empty line, then the given key
// lines, every line ending in CR LF.
std::string NewIniText(const std::vector<std::string>& keyLines) {
  std::string out(kBom);
  out += kNewline;
  for (const std::string& line : keyLines) {
    out += line;
    out += kNewline;
  }
  return out;
}

SettingsText SplitSettingsText(std::string_view bytes) {
  SettingsText out;
  if (bytes.substr(0, kUtf16LeMark.size()) == kUtf16LeMark) {
    out.encoding = SettingsEncoding::kUtf16Le;
    out.mark = kUtf16LeMark;
  } else if (bytes.substr(0, kUtf16BeMark.size()) == kUtf16BeMark) {
    out.encoding = SettingsEncoding::kUtf16Be;
    out.mark = kUtf16BeMark;
  } else if (bytes.substr(0, kBom.size()) == kBom) {
    out.mark = kBom;
  }
  std::string_view body = bytes.substr(out.mark.size());
  const std::size_t unit = UnitSize(out.encoding);
  out.tail = body.substr(body.size() - body.size() % unit);
  body.remove_suffix(out.tail.size());
  std::size_t start = 0, i = 0;
  while (i < body.size()) {
    const std::uint32_t c = UnitAt(body, i, out.encoding);
    if (c != '\r' && c != '\n') {
      i += unit;
      continue;
    }
    // CR LF, LF and a lone CR each end a line.
    std::size_t endSize = unit;
    if (c == '\r' && i + unit < body.size() && UnitAt(body, i + unit, out.encoding) == '\n')
      endSize += unit;
    out.lines.push_back(
        MakeLine(body.substr(start, i - start), body.substr(i, endSize), out.encoding));
    i += endSize;
    start = i;
  }
  // The last line without a line end.
  if (start < body.size()) out.lines.push_back(MakeLine(body.substr(start), {}, out.encoding));
  return out;
}

bool LooksLikeSettingsText(const SettingsText& text) {
  std::size_t other = 0;
  for (const SettingsLine& line : text.lines) {
    const std::string_view body = TrimRight(TrimLeft(line.text));
    if (body.empty() || body.front() == ';' || body.front() == '[') continue;
    const std::size_t eq = body.find('=');
    if (eq != std::string::npos && !TrimRight(body.substr(0, eq)).empty()) continue;
    ++other;
  }
  return other * 2 <= text.lines.size();
}

std::string SetIniIntegers(std::string_view bytes, std::span<const IniInteger> values) {
  SettingsText file = SplitSettingsText(bytes);
  std::vector<SettingsLine>& lines = file.lines;
  // Added lines end as the file's lines already do.
  std::string newEnd = EncodeAscii(kNewline, file.encoding);
  for (const SettingsLine& line : lines) {
    if (!line.end.empty()) {
      newEnd = line.end;
      break;
    }
  }
  // Keys not yet in the file go after the last line that is still read,
  // before any section line.
  std::size_t insertAt = 0;
  while (insertAt < lines.size() && !IsSectionLine(lines[insertAt].text)) ++insertAt;
  for (const auto& [name, value] : values) {
    const int index = FindIniKey(lines, name);
    if (index >= 0) {
      SettingsLine& line = lines[static_cast<std::size_t>(index)];
      // Indent and key are blanks and ASCII letters (the key matched), so the
      // new line is ASCII.
      const std::string_view body = TrimLeft(line.text);
      const std::string_view indent(line.text.data(), line.text.size() - body.size());
      line.text = std::string(indent) + IniKeyLine(TrimRight(body.substr(0, body.find('='))), value);
      line.bytes = EncodeAscii(line.text, file.encoding);
    } else {
      // A last line without a line end gets one before a line follows it.
      if (insertAt > 0 && lines[insertAt - 1].end.empty()) lines[insertAt - 1].end = newEnd;
      const std::string text = IniKeyLine(name, value);
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                   SettingsLine{EncodeAscii(text, file.encoding), newEnd, text});
      ++insertAt;
    }
  }
  std::string out = file.mark;
  for (const SettingsLine& line : lines) {
    out += line.bytes;
    out += line.end;
  }
  out += file.tail;
  return out;
}

}  // namespace plodix
