// The data the game rules work on: the well, the seven pieces, one record per
// player, the game's state record with its named fields, and the numbers
// that tune the game.
// Uses: input/actions.h (PlayerKeys), game/rule_random.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "game/rule_random.h"
#include "input/actions.h"

namespace plodix {

// --- Pieces --------------------------------------------------------------------

enum PieceId : std::uint8_t {
  kPieceI = 0,
  kPieceJ = 1,
  kPieceL = 2,
  kPieceS = 3,
  kPieceZ = 4,
  kPieceT = 5,
  kPieceO = 6,
};
constexpr int kPieceCount = 7;

// Four cells as offsets: column offsets of cells 0 to 3, then row offsets
// (positive is down).
struct PieceShape {
  std::int8_t x[4];
  std::int8_t y[4];
  bool operator==(const PieceShape&) const = default;
};

// The orientation a piece has when it enters the well, by piece id. Cell 0 is
// the pivot at (0, 0). I, J, L, S and Z stand upright, T points up.
inline constexpr PieceShape kSpawnShapes[kPieceCount] = {
    {{0, 0, 0, 0}, {0, -2, -1, 1}},   // I
    {{0, 1, 0, 0}, {0, -1, -1, 1}},   // J
    {{0, -1, 0, 0}, {0, -1, -1, 1}},  // L
    {{0, 0, 1, 1}, {0, -1, 0, 1}},    // S
    {{0, 1, 1, 0}, {0, -1, 0, 1}},    // Z
    {{0, -1, 1, 0}, {0, 0, 0, -1}},   // T
    {{0, 1, 1, 0}, {0, -1, 0, -1}},   // O
};

// The preview pictures (copied into PieceShapes at start-up).
inline constexpr PieceShape kPreviewShapes[kPieceCount] = {
    {{0, 2, 1, -1}, {0, 0, 0, 0}},  // I
    {{0, 1, 1, -1}, {0, 1, 0, 0}},  // J
    {{0, 1, 1, -1}, {1, 0, 1, 1}},  // L
    {{0, 1, 0, -1}, {0, 0, 1, 1}},  // S
    {{0, 1, 0, -1}, {0, 1, 1, 0}},  // Z
    {{0, -1, 1, 0}, {1, 1, 1, 0}},  // T
    {{0, 1, 1, 0}, {0, 1, 0, 1}},   // O
};

// --- The well ------------------------------------------------------------------

// Columns 0-9 are the well; column 10 is never used by the rules. Rows 0-2 are
// hidden above the well, 3-22 visible, 23 lies below the floor.
constexpr int kWellColumns = 10;
constexpr int kGridColumns = 11;
constexpr int kGridRows = 24;
constexpr int kFirstVisibleRow = 3;
constexpr int kFloorRow = 22;

// One grid cell: what settled there, as a code. Drawing looks the picture
// up by the code; the rules only tell empty from occupied.
constexpr std::uint8_t kCellEmpty = 0;
constexpr std::uint8_t kCellGarbage = 8;
// The code of a settled cell of piece id (1 to 7).
constexpr std::uint8_t PieceCell(int pieceId) { return static_cast<std::uint8_t>(1 + pieceId); }
// The piece id of a settled piece's cell code, -1 for any other code.
constexpr int CellPiece(std::uint8_t code) {
  return code >= PieceCell(0) && code <= PieceCell(kPieceCount - 1) ? code - PieceCell(0) : -1;
}
struct Cell {
  std::uint8_t code = kCellEmpty;
  bool operator==(const Cell&) const = default;
};

// board[column][row].
using Board = std::array<std::array<Cell, kGridRows>, kGridColumns>;

// --- Short lists held in place ------------------------------------------------

// Up to N small numbers stored inside the record, so that copying a match
// never touches the heap and a frame of play allocates nothing. Offers the
// few operations the rules use; a full list ignores what is added (the rules
// never fill one).
template <std::size_t N>
struct ByteList {
  using value_type = std::uint8_t;
  using iterator = std::uint8_t*;
  using const_iterator = const std::uint8_t*;
  std::array<std::uint8_t, N> items = {};
  std::uint8_t count = 0;

  ByteList() = default;
  ByteList(std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values) push_back(v);
  }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  static constexpr std::size_t capacity() { return N; }
  std::uint8_t front() const { return items[0]; }
  std::uint8_t& operator[](std::size_t i) { return items[i]; }
  std::uint8_t operator[](std::size_t i) const { return items[i]; }
  iterator begin() { return items.data(); }
  iterator end() { return items.data() + count; }
  const_iterator begin() const { return items.data(); }
  const_iterator end() const { return items.data() + count; }
  void push_back(std::uint8_t v) {
    if (count < N) items[count++] = v;
  }
  void pop_front() { erase(begin(), begin() + 1); }
  void clear() { erase(begin(), end()); }
  // Removes [first, last); the freed places are zeroed.
  void erase(iterator first, iterator last) {
    iterator out = std::copy(last, end(), first);
    std::fill(out, end(), std::uint8_t{0});
    count = static_cast<std::uint8_t>(out - begin());
  }
  bool operator==(const ByteList& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }
};

// The coming piece ids: two bags at most, with a spare one.
constexpr int kQueueCapacity = 3 * kPieceCount;
using PieceQueue = ByteList<kQueueCapacity>;
// Grid rows, bottom first (the rows a lock emptied).
using RowList = ByteList<kGridRows>;

// --- The player record -------------------------------------------------------

// Rule fields only: the key codes and pad slot that drive a player are the
// game screen's (ScreensState::playerKeys).
struct PlayerState {
  std::int8_t pieceX = 0;
  std::int8_t pieceY = 0;
  std::int64_t score = 0;
  std::int64_t attackOut = 0;
  std::int64_t garbageIn = 0;
  float comboBonus = 0;
  std::int8_t landingRow = 0;
  std::uint8_t pieceId = 0;
  std::uint8_t level = 0;
  std::int64_t lines = 0;
  PieceShape cells = {};
  std::uint8_t flipState = 0;
  std::int8_t holdId = 0;
  std::uint8_t clearing = 0;
  double repeatAt = 0;
  std::uint8_t shiftState = 0;
  std::uint8_t dropLatch = 0;
  std::uint8_t rotateLatch = 0;
  std::uint8_t holdLatch = 0;
  std::uint8_t pauseLatch = 0;
  // Modern handling (GameData::handling 1) only:
  std::uint8_t holdUsed = 0;        // 1 once this piece was held; cleared by the next spawn
  std::int64_t lockTimerAt = -1;    // clock time the lock delay counts from; -1 = not resting
  int lockResets = 0;               // moves and turns that restarted the lock delay (this piece)
  std::int8_t shiftDirection = -1;  // the sideways key in use: kMoveLeft, kMoveRight, -1 none
  std::uint8_t leftHeld = 0;        // the sideways keys as held in the previous frame
  std::uint8_t rightHeld = 0;
  // What the end-of-game summary shows:
  std::int64_t piecesLocked = 0;          // pieces locked in this game
  std::int64_t clearCounts[5] = {};       // clears by rows (index 1 to 4) in this game
  std::int64_t playedMs = 0;              // time played in this game, pauses and countdown excluded
  std::int64_t lastFrameMs = 0;           // clock time of this player's previous frame
  RowList clearedRows;                    // rows emptied by the last lock, bottom first
  PieceQueue queue;                       // coming piece ids, next first
  Board board = {};
  // A plain value: copied with =, compared field by field.
  bool operator==(const PlayerState&) const = default;
};

// --- The game's state -------------------------------------------------------------

// Durations of the rules' timers, ms.
constexpr int kClearWaitMs = 600;    // emptied rows collapse after the clear bars
constexpr int kCountdownMs = 1000;   // "READY ?" before play runs
constexpr int kFallAwayMs = 1500;    // a lost well falls before the game-over menu
constexpr int kMaxClearWaits = 4;    // clear waits a well keeps at once

// One match: the fields a frame of play reads or writes, as one plain value
// without pointers (a settled cell holds its code, the falling piece its id;
// drawing looks the pictures up). Copied with =, compared with ==, so a
// match can be kept, restored and checked whole.
struct Match {
  PlayerState player1;
  PlayerState player2;
  int gameMode = 0;                // 1 solo, 2 versus
  int gameState = 0;               // 0 playing, 1 paused, 2 game over, 3 frozen
  std::int64_t fallInterval1 = 0;  // gravity period, ms
  std::int64_t fallInterval2 = 0;
  std::int64_t lastFall1 = 0;  // clock time of the last gravity or soft-drop step
  std::int64_t lastFall2 = 0;
  int handling = 0;  // 0 as designed, 1 modern; taken from the settings at each new game
  std::int64_t frame = 0;  // frames of this game stepped so far; a paused frame is no step
  // The menus' cursors: they decide what a turn key does while one is shown.
  int pauseMenuIndex = 0;     // 0..3
  int gameOverMenuIndex = 0;  // 0..2
  // The rules' timers, as game-clock times they began (-1: not running). The
  // countdown sets play running, a clear's wait collapses the emptied rows
  // (a well may have a few waits at once), the fall of a lost well opens
  // the game-over menu; each runs out once more than its duration passed.
  std::int64_t countdownFrom = -1;
  std::int64_t fallAwayFrom = -1;
  std::int64_t collapseFrom[2][kMaxClearWaits] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
  RuleRandom random;       // what the bags and garbage holes are drawn from
  bool operator==(const Match&) const = default;
};
// Kept, restored and sent as plain bytes: no copy of a match allocates.
static_assert(std::is_trivially_copyable_v<Match>);

// The game being played and shown, in one record owned by this layer
// (TheGame): the live match and the game screen's menus. The game's own
// names for the fields follow as references, so the screens, effects and
// dumps read Player1, GameMode, LastFall1 and so on; the rules themselves
// only work on the match they are handed.
struct GameData {
  // Flat pictures of the pieces for the hold box and the preview, by piece
  // id. Filled by InitGameData; play never reads them.
  PieceShape pieceShapes[kPieceCount] = {};
  Match match;
  std::uint8_t bobCounter = 0;
  std::vector<std::string> mainMenuEntries;      // "Play solo mode" ... "Exit"
  std::vector<std::string> pauseMenuEntries;     // "Resume" ... "Exit"
  std::vector<std::string> gameOverMenuEntries;  // "Rematch" ... "Exit"
};

extern GameData TheGame;

inline Match& TheMatch = TheGame.match;
inline PieceShape (&PieceShapes)[kPieceCount] = TheGame.pieceShapes;
inline PlayerState& Player1 = TheMatch.player1;
inline PlayerState& Player2 = TheMatch.player2;
inline int& GameMode = TheMatch.gameMode;
inline int& GameState = TheMatch.gameState;
inline std::int64_t& FallInterval1 = TheMatch.fallInterval1;
inline std::int64_t& FallInterval2 = TheMatch.fallInterval2;
inline std::int64_t& LastFall1 = TheMatch.lastFall1;
inline std::int64_t& LastFall2 = TheMatch.lastFall2;
inline int& PauseMenuIndex = TheMatch.pauseMenuIndex;
inline int& GameOverMenuIndex = TheMatch.gameOverMenuIndex;
inline std::uint8_t& BobCounter = TheGame.bobCounter;
inline int& Handling = TheMatch.handling;
inline std::vector<std::string>& MainMenuEntries = TheGame.mainMenuEntries;
inline std::vector<std::string>& PauseMenuEntries = TheGame.pauseMenuEntries;
inline std::vector<std::string>& GameOverMenuEntries = TheGame.gameOverMenuEntries;

// The other player of a versus match.
inline PlayerState& Opponent(Match& match, const PlayerState& player) {
  return &player == &match.player1 ? match.player2 : match.player1;
}

constexpr int kModeSolo = 1;
constexpr int kModeVersus = 2;
constexpr int kStatePlaying = 0;
constexpr int kStatePaused = 1;
constexpr int kStateGameOver = 2;
constexpr int kStateFrozen = 3;

// --- Tuning constants ------------------------------------------------------------

constexpr int kCellSize = 26;         // well and hold box
constexpr int kPreviewCellSize = 15;  // next-piece preview
constexpr int kPreviewPieces = 5;
constexpr int kSoloBoardX = 500;
constexpr int kVersusBoardX1 = 150;
constexpr int kVersusBoardX2 = 800;
constexpr int kBoardY = 100;
constexpr int kSpawnX = 4;
constexpr int kSpawnY = 2;
constexpr int kTopOutRow = 2;      // a cell locked here ...
constexpr int kTopOutColumnA = 4;  // ... in one of these columns ends the game
constexpr int kTopOutColumnB = 5;
constexpr int kStartFallInterval = 1000;  // ms
constexpr int kLevelSpeedUp = 50;         // ms shorter per solo level, no lower limit
constexpr int kLinesPerLevel = 10;
constexpr int kClearPoints[5] = {0, 40, 100, 300, 1200};  // by rows cleared, x (level + 1)
constexpr int kHardDropPointsPerRow = 2;
constexpr int kRepeatFirstDelay = 300;  // ms from the press to the first repeat (the default)
constexpr int kRepeatInterval = 100;    // ms between later repeats (the default)
constexpr int kLockDelay = 500;         // modern handling: ms a resting piece waits to lock
constexpr int kMaxLockResets = 15;      // modern handling: moves that restart that wait
constexpr int kBagRefillAt = 7;         // a bag is appended when this many ids remain
constexpr int kMaxGarbageRise = 4;      // rows risen per lock at most
constexpr float kComboStep = 0.2f;      // attack bonus per consecutive clearing lock
constexpr int kGhostMinLandingRow = 4;  // ghost drawn only while landingRow is above this
constexpr int kGhostAlphaSolo = 120;
constexpr int kGhostAlphaVersus = 150;

// Start-up state of the game data: TheGame emptied, then the menu lists
// and PieceShapes filled. ResetAllState and StartUp call it.
void InitGameData();

}  // namespace plodix
