// The menu list widget: where each entry is drawn, settled and while the
// cursor moves, and the restart notice.
#include <gtest/gtest.h>

#include <string>

#include "effects/game_fixture.h"

namespace plodix {
namespace {

// One drawn entry: top of its first glyph, glyph zoom height (scale x 100)
// and alpha.
struct Drawn {
  int y, h, alpha;
  bool operator==(const Drawn&) const = default;
};
void PrintTo(const Drawn& d, std::ostream* os) {
  *os << "{y " << d.y << " h " << d.h << " a " << d.alpha << "}";
}

class MenuListTest : public GameFixture {
 protected:
  const MenuList five = {"aa", "bbb", "c", "dddd", "ee"};

  // Draws the list at (850, 450) and reads the entries back from the font's
  // queue (each entry is as many glyphs as it has characters).
  std::vector<Drawn> Draw(const MenuList& list) {
    ClearQueues();
    DrawMenuList(list, 850, 450);
    std::vector<Drawn> drawn;
    const auto& glyphs = MainFont->atlasSheet->displayQueue;
    std::size_t at = 0;
    for (const std::string& entry : list) {
      if (at >= glyphs.size()) break;
      const SpriteQuad& g = glyphs[at];
      EXPECT_EQ(g.x, 850);
      drawn.push_back({static_cast<int>(g.y), g.zoomHeight, Alpha(g.colors[0])});
      at += entry.size();
    }
    EXPECT_EQ(at, glyphs.size());
    return drawn;
  }
};

TEST_F(MenuListTest, SettledSelectionSitsAtTheAnchorWithTheOthersAroundIt) {
  SetTime(1000);  // the highlight tween has long finished
  struct Case {
    std::int64_t selected;
    std::vector<Drawn> drawn;
  };
  const Case cases[] = {
      {0, {{450, 50, 255}, {500, 25, 200}, {525, 25, 200}, {550, 25, 200}, {575, 25, 200}}},
      {2, {{400, 25, 200}, {425, 25, 200}, {450, 50, 255}, {500, 25, 200}, {525, 25, 200}}},
      {4, {{350, 25, 200}, {375, 25, 200}, {400, 25, 200}, {425, 25, 200}, {450, 50, 255}}},
  };
  for (const Case& c : cases) {
    SelectMenuEntry(c.selected, false);
    SelectMenuEntry(c.selected, false);
    EXPECT_EQ(Draw(five), c.drawn) << c.selected;
  }
}

TEST_F(MenuListTest, MovingDownGrowsTheNewEntryAndShrinksTheOldOne) {
  SetTime(1000);
  SelectMenuEntry(1, true);  // 0 -> 1, the tween restarts now
  // At the start (e = 0) both are at 0.25, entry 1 at the anchor over entry 0.
  EXPECT_EQ(Draw(five),
            (std::vector<Drawn>{
                {450, 25, 200}, {450, 25, 255}, {500, 25, 200}, {525, 25, 200}, {550, 25, 200}}));
  // Half way: e = round(50 x 0.875) = 44, f = 0.22.
  SetTime(1100);
  EXPECT_EQ(Draw(five),
            (std::vector<Drawn>{
                {428, 28, 200}, {450, 47, 255}, {503, 25, 200}, {528, 25, 200}, {553, 25, 200}}));
  // The first draw after the tween's end settles the change.
  SetTime(1201);
  EXPECT_EQ(Draw(five),
            (std::vector<Drawn>{
                {425, 25, 200}, {450, 50, 255}, {500, 25, 200}, {525, 25, 200}, {550, 25, 200}}));
  EXPECT_EQ(MenuPreviousSelection, 1);
}

TEST_F(MenuListTest, MovingUpAndASecondMoveDuringTheAnimation) {
  SetTime(1000);
  SelectMenuEntry(2, false);
  SelectMenuEntry(1, true);  // 2 -> 1
  SetTime(1100);             // f = 0.22
  EXPECT_EQ(Draw(five),
            (std::vector<Drawn>{
                {422, 25, 200}, {450, 47, 255}, {494, 28, 200}, {522, 25, 200}, {547, 25, 200}}));
  SelectMenuEntry(0, true);  // 1 -> 0 while 1 was still growing
  EXPECT_EQ(MenuPreviousSelection, 1);
  SetTime(1301);
  Draw(five);
  EXPECT_EQ(MenuPreviousSelection, 0);
}

TEST_F(MenuListTest, RestartNoticeIsDrawnApartFromTheListOnceNeeded) {
  SetTime(1000);
  ClearQueues();
  DrawMenuList(PauseMenuEntries, 550, 300);
  const std::size_t list = MainFont->atlasSheet->displayQueue.size();
  RestartNeeded = 1;
  ClearQueues();
  DrawMenuList(PauseMenuEntries, 550, 300);
  EXPECT_EQ(MainFont->atlasSheet->displayQueue.size(), list) << "the list alone";
  ClearQueues();
  DrawRestartNotice();
  const auto& queue = MainFont->atlasSheet->displayQueue;
  const std::string notice = "Please restart the game to apply change";
  ASSERT_EQ(queue.size(), notice.size());
  EXPECT_EQ(BoxOf(queue[0]), (QuadBox{10, 600, 12, 30, 255}));
  EXPECT_EQ(queue[0].colors[0], RGBA(255, 0, 0, 255));
  RestartNeeded = 0;
  ClearQueues();
  DrawRestartNotice();
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace plodix
