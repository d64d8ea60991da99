// The menu list: the selected entry drawn at double size at a fixed point,
// the other entries stacked above and below it, and a 200 ms grow/shrink
// animation when the cursor moves.
#include "effects/menu_list.h"

#include <cmath>

#include "font/bitmap_font.h"
#include "font/text_object.h"
#include "input/settings.h"
#include "media/media.h"
#include "scene/scene.h"
#include "tween/tween.h"

namespace plodix {

namespace {

constexpr float kEntryScale = 0.25f;
constexpr std::u16string_view kRestartNotice = u"Please restart the game to apply change";

// Reused for every entry so a steady frame allocates nothing.
std::u16string entryText;

std::u16string_view Utf16(const std::string& utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (!ascii) {
    entryText = DecodeUtf8(utf8);
    return entryText;
  }
  entryText.resize(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) entryText[i] = static_cast<char16_t>(utf8[i]);
  return entryText;
}

int Height(const std::string& entry, float scale) {
  return MainFont ? TextHeight(MainFont, Utf16(entry), scale) : 0;
}

void Draw(const std::string& entry, int x, int y, float scale, int alpha) {
  if (MainFont) DrawText(MainFont, x, y, Utf16(entry), scale, alpha, -1, 0, 0.0f);
}

}  // namespace

void SelectMenuEntry(std::int64_t index, bool animate) {
  MenuPreviousSelection = MenuSelection;
  MenuSelection = index;
  if (animate) RestartTween(MenuHighlightTween);
}

void DrawMenuList(const MenuList& list, int x, int y) {
  const std::int64_t s = MenuSelection;
  std::int64_t p = MenuPreviousSelection;

  // 1. How far the change has got.
  std::int64_t e = 0;
  float f = kEntryScale;
  if (s != p) {
    const std::int64_t value =
        MenuHighlightTween
            ? static_cast<std::int64_t>(std::nearbyint(TweenValue(MenuHighlightTween)))
            : static_cast<std::int64_t>(TweenFinished);
    if (value == static_cast<std::int64_t>(TweenFinished)) {
      MenuPreviousSelection = p = s;  // the change is over
    } else {
      e = value;
      f = static_cast<float>(e) / 200.0f;
    }
  }

  const std::int64_t count = static_cast<std::int64_t>(list.size());
  // 2. Where the first entry starts, relative to y.
  std::int64_t offset = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string& entry = list[i];
    if (i < s) {
      if (i != 0) offset -= Height(entry, kEntryScale);
      continue;
    }
    if (i == s) {
      if (p < s) {
        offset -= Height(entry, f);
      } else if (p > s) {
        offset -= Height(entry, kEntryScale - f);
        if (p != 1) offset -= Height(entry, kEntryScale);
      } else if (s != 0) {
        offset -= Height(entry, kEntryScale);
      }
    }
    break;
  }

  // 3. The entries, the selected one at (x, y).
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string& entry = list[i];
    if (i == s) {
      const float scale = kEntryScale + f;
      Draw(entry, x, y, scale, 255);
      offset += Height(entry, scale);
    } else if (i == p && e != 0) {
      const float scale = 2 * kEntryScale - f;
      Draw(entry, x, static_cast<int>(y + offset), scale, 200);
      offset += Height(entry, scale);
    } else {
      Draw(entry, x, static_cast<int>(y + offset), kEntryScale, 200);
      offset += Height(entry, kEntryScale);
    }
  }
}

void DrawRestartNotice() {
  if (RestartNeeded && MainFont) {
    DrawText(MainFont, 10, 600, kRestartNotice, 0.3f, 255, RGB(255, 0, 0), 0, 0.0f);
  }
}

void ResetMenuList() { MenuSelection = MenuPreviousSelection = 0; }

}  // namespace plodix
