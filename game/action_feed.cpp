/*
 * Keeps the installed feeds in one static fixed-size list sorted by order, and calls each in that
 * order from the game screen's hooks. Adding first removes the feed, then inserts it after every
 * slot of equal or lower order. The inGame flag, set by the new-game pass, lets the leave pass run
 * only once per game.
 */
#include "game/action_feed.h"

namespace plodix {

namespace {

struct FeedSlot {
  ActionFeed* feed = nullptr;
  int order = 0;
};

// A fixed list: installing and running feeds never allocates.
struct FeedList {
  std::array<FeedSlot, kMaxActionFeeds> slots{};
  int count = 0;
  bool inGame = false;  // between a new game and leaving it
};

FeedList& Feeds() {
  static FeedList list;
  return list;
}

}  // namespace

void RemoveActionFeed(ActionFeed* feed) {
  FeedList& list = Feeds();
  int kept = 0;
  for (int i = 0; i < list.count; ++i) {
    // Compacts in place and keeps the other feeds' order; a feed that was never installed leaves
    // the list as it was.
    if (list.slots[i].feed != feed) list.slots[kept++] = list.slots[i];
  }
  for (int i = kept; i < list.count; ++i) list.slots[i] = FeedSlot{};
  list.count = kept;
}

bool AddActionFeed(ActionFeed* feed, int order) {
  if (!feed) return false;
  RemoveActionFeed(feed);
  FeedList& list = Feeds();
  if (list.count >= kMaxActionFeeds) return false;
  int at = list.count;
  // Stops at the first slot whose order is not greater, so ties land after earlier feeds: orders
  // 0,100 plus a new 0 give 0,0(new),100.
  while (at > 0 && list.slots[at - 1].order > order) {
    list.slots[at] = list.slots[at - 1];
    --at;
  }
  list.slots[at] = FeedSlot{feed, order};
  ++list.count;
  return true;
}

void ClearActionFeeds() { Feeds() = FeedList{}; }

void RunActionFeedsBeforeNewGame() {
  const FeedList& list = Feeds();
  for (int i = 0; i < list.count; ++i) list.slots[i].feed->OnBeforeNewGame();
}

void RunActionFeedsNewGame() {
  FeedList& list = Feeds();
  list.inGame = true;
  for (int i = 0; i < list.count; ++i) list.slots[i].feed->OnNewGame();
}

void RunActionFeeds(std::int64_t nowMs, FrameActions& actions) {
  const FeedList& list = Feeds();
  for (int i = 0; i < list.count; ++i) list.slots[i].feed->OnFrame(nowMs, actions);
}

void RunActionFeedsEvents(const MatchEvents& events) {
  const FeedList& list = Feeds();
  for (int i = 0; i < list.count; ++i) list.slots[i].feed->OnMatchEvents(events);
}

void RunActionFeedsLeaveGame() {
  FeedList& list = Feeds();
  if (!list.inGame) return;
  list.inGame = false;
  for (int i = 0; i < list.count; ++i) list.slots[i].feed->OnLeaveGame();
}

}  // namespace plodix
