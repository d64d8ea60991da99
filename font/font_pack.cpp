#include "font/font_pack.h"

namespace plodix {

std::string FontDescriptionJson(const Font&, const std::vector<std::pair<std::string, Char>>&) {
  return "{}";
}
bool WriteFontPack(std::string_view, const void*, std::size_t, std::vector<std::uint8_t>*) {
  return false;
}
bool WriteFontPackFile(const std::string&, std::string_view, const void*, std::size_t) {
  return false;
}

}  // namespace plodix
