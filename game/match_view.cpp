#include "game/match_view.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "game/match_fields.h"
#include "game/player.h"

namespace plodix {
namespace {

template <class T>
std::string ValueText(const T& value) {
  if constexpr (std::is_floating_point_v<T>) {
    char text[64];
#if defined(__cpp_lib_to_chars)
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
#else
    // A C++ library without floating-point to_chars (the browser build's):
    // enough digits to read the same value back.
    const int n = std::snprintf(text, sizeof text, "%.*g", std::numeric_limits<T>::max_digits10,
                                static_cast<double>(value));
    return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
#endif
  } else {
    return std::to_string(value);
  }
}

// A value as the bits it is compared by: a floating-point one by its bits, so
// -0 and 0 differ, and a not-a-number equals itself.
template <class T>
std::uint64_t ValueBits(const T& value) {
  if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<std::uint32_t>(value);
  } else if constexpr (std::is_same_v<T, double>) {
    return std::bit_cast<std::uint64_t>(value);
  } else {
    return static_cast<std::uint64_t>(value);
  }
}

struct Seen {
  std::string name;
  std::uint64_t bits;
  std::string text;
};

std::vector<Seen> SeenFields(const Match& m) {
  std::vector<Seen> fields;
  VisitMatchFields(m, [&](const FieldName& name, const auto& value) {
    fields.push_back({name.Text(), ValueBits(value), ValueText(value)});
  });
  return fields;
}

constexpr std::string_view kCountSuffix = ".count";
// The value of a short list's entry that one of two matches does not have.
constexpr const char* kMissing = "-";

}  // namespace

nlohmann::json MatchJson(const Match& m) {
  nlohmann::json j = nlohmann::json::object();
  VisitMatchFields(m, [&](const FieldName& name, const auto& value) {
    nlohmann::json& owner = name.owner.empty() ? j : j[std::string(name.owner)];
    std::string_view field = name.field;
    if (field == "board") {
      nlohmann::json& rows = owner["board"];
      if (rows.is_null()) {
        rows = nlohmann::json::array();
        for (int r = 0; r < kGridRows; ++r) rows.push_back(std::string(2 * kGridColumns, '0'));
      }
      static constexpr char kHex[] = "0123456789abcdef";
      const auto code = static_cast<std::uint8_t>(value);
      std::string& row = rows[static_cast<std::size_t>(name.index2)].get_ref<std::string&>();
      row[2 * static_cast<std::size_t>(name.index)] = kHex[code >> 4];
      row[2 * static_cast<std::size_t>(name.index) + 1] = kHex[code & 15];
      return;
    }
    // A short list's length comes first: its entries in use follow.
    if (field.ends_with(kCountSuffix)) {
      owner[std::string(field.substr(0, field.size() - kCountSuffix.size()))] = nlohmann::json::array();
      return;
    }
    nlohmann::json* at = &owner;
    for (std::size_t dot; (dot = field.find('.')) != std::string_view::npos;) {
      at = &(*at)[std::string(field.substr(0, dot))];
      field.remove_prefix(dot + 1);
    }
    at = &(*at)[std::string(field)];
    for (int i : {name.index, name.index2}) {
      if (i >= 0) at = &(*at)[static_cast<std::size_t>(i)];
    }
    *at = value;
  });
  return j;
}

std::vector<FieldDiff> DiffMatches(const Match& a, const Match& b) {
  const std::vector<Seen> left = SeenFields(a), right = SeenFields(b);
  // Both are in the visitor's order; where they part in name, the longer of
  // two short lists has an entry the other lacks.
  std::unordered_set<std::string_view> rightNames;
  for (const Seen& f : right) rightNames.insert(f.name);
  std::vector<FieldDiff> diffs;
  std::size_t i = 0, j = 0;
  while (i < left.size() || j < right.size()) {
    if (i < left.size() && j < right.size() && left[i].name == right[j].name) {
      if (left[i].bits != right[j].bits) diffs.push_back({left[i].name, left[i].text, right[j].text});
      ++i, ++j;
    } else if (i < left.size() && (j == right.size() || !rightNames.contains(left[i].name))) {
      diffs.push_back({left[i].name, left[i].text, kMissing});
      ++i;
    } else {
      diffs.push_back({right[j].name, kMissing, right[j].text});
      ++j;
    }
  }
  return diffs;
}

std::string DiffText(const Match& a, const Match& b, std::size_t limit) {
  const std::vector<FieldDiff> diffs = DiffMatches(a, b);
  if (diffs.empty()) return "no field differs\n";
  std::string text;
  for (std::size_t i = 0; i < diffs.size() && i < limit; ++i) {
    text += diffs[i].name + ": " + diffs[i].a + " / " + diffs[i].b + '\n';
  }
  if (diffs.size() > limit) text += "and " + std::to_string(diffs.size() - limit) + " more\n";
  return text;
}

}  // namespace plodix
