// The top-level state machine and one pass of the main loop, on the fake
// platform with stand-in screen handlers.
#include "app/app.h"

#include <gtest/gtest.h>

#include "app/dump.h"
#include "app/state.h"
#include "game/match_view.h"
#include "game/player.h"
#include "input/actions.h"
#include "input/controllers.h"
#include "support/fake_platform.h"
#include "media/media.h"

namespace plodix {
namespace {

// What each stand-in handler returns, and which one ran last.
int g_result = 0;
int g_called = -1;
int Title() { return g_called = 0, g_result; }
int Menu() { return g_called = 1, g_result; }
int Game() { return g_called = 2, g_result; }
int Options() { return g_called = 3, g_result; }
int Credits() { return g_called = 4, g_result; }
int ExitFromMenu() {
  ExitProgram();
  return 0;
}
// What the screen read (Menu held or up) and how many frames had been
// presented when it read.
std::string g_reads;
int ReadMenu() {
  const bool held = ReadActions(nullptr)[GameAction::Menu] != 0;
  const auto* render = static_cast<const RecordingRenderBackend*>(Plat().render);
  g_reads += std::string(held ? "held@" : "up@") + std::to_string(render->presents) + " ";
  return 0;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    SetScreenHandlers({Title, Menu, Game, Options, Credits});
    SetExitHandler([this] { ++exits; });
  }
  void TearDown() override { ResetAllState(); }
  FakePlatform fake;
  int exits = 0;
};

TEST_F(AppTest, TransitionTable) {
  struct Case {
    int from, result, to;
  };
  const Case cases[] = {
      {0, 0, 0}, {0, 1, 1},  {0, -3, 1},                                    // title, once
      {1, 0, 1}, {1, 1, 2},  {1, 2, 3},  {1, 3, 4}, {1, 4, 1}, {1, -1, 1},  // main menu
      {1, 5, 5},                                                            // online lobby
      {2, 0, 2}, {2, 1, 1},  {2, 7, 1},                                     // game
      {3, 0, 3}, {3, 1, 1},                                                 // options
      {4, 0, 4}, {4, -1, 1},                                                // credits
  };
  for (const Case& c : cases) {
    AppState = c.from;
    g_result = c.result;
    g_called = -1;
    StepAppState();
    EXPECT_EQ(g_called, c.from) << "state " << c.from;
    EXPECT_EQ(AppState, c.to) << "state " << c.from << " result " << c.result;
  }
}

TEST_F(AppTest, LeavingTheTitleFreesTheLoadingFont) {
  AppState = kAppTitle;
  g_result = 1;
  StepAppState();  // LoadingFont is null here: freeing null is allowed
  EXPECT_EQ(LoadingFont, nullptr);
  EXPECT_EQ(AppState, kAppMainMenu);
}

TEST_F(AppTest, PassPresentsAndEndsAfterTheCloseRequest) {
  AppState = kAppGame;
  g_result = 0;
  EXPECT_EQ(RunFrame(), FrameResult::kContinue);
  EXPECT_EQ(fake.render.presents, 1);
  EXPECT_EQ(fake.window.polls, 1);

  fake.window.closeRequested = true;
  EXPECT_EQ(RunFrame(), FrameResult::kClosed);
  EXPECT_EQ(fake.render.presents, 2);  // the pass that took it is shown

  RequestClose();  // a scripted close needs no window event
  EXPECT_EQ(RunFrame(), FrameResult::kClosed);
  EXPECT_EQ(fake.window.polls, 2);
  EXPECT_EQ(fake.render.presents, 3);
}

TEST_F(AppTest, ScreenReadsWhatThisFramesPumpBroughtBeforePresenting) {
  // Input that arrives while a frame waits for the display is taken in by
  // the next frame's pump and read by that frame's screen, keys and pads.
  SetScreenHandlers({Title, ReadMenu, Game, Options, Credits});
  AppState = kAppMainMenu;
  InitControllers();
  g_reads.clear();
  fake.pads.connected[0] = true;
  int pump = 0;
  fake.window.onPump = [&] {
    ++pump;
    g_reads += "pump ";
    if (pump == 1) fake.keyboard.Press(kKeyReturn);
    if (pump == 2) fake.keyboard.Release(kKeyReturn), fake.pads.state[0].buttons = kPadStart;
    if (pump == 3) fake.pads.state[0].buttons = 0;
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RunFrame(), FrameResult::kContinue);
  EXPECT_EQ(g_reads, "pump held@0 pump held@1 pump up@2 ");
  EXPECT_EQ(fake.render.presents, 3);
  ResetControllers();
}

TEST_F(AppTest, ExitEndsThePassWithoutPresenting) {
  SetScreenHandlers({Title, ExitFromMenu, Game, Options, Credits});
  AppState = kAppMainMenu;
  EXPECT_EQ(RunFrame(), FrameResult::kExited);
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(ExitRequested());
  EXPECT_EQ(fake.render.presents, 0);
  EXPECT_EQ(fake.window.polls, 0);
}

TEST(Dump, PlayerRowsNameTheSettledPieces) {
  InitGameData();
  PlayerState& p = Player2;
  p.score = 1200;
  p.lines = 12;
  p.level = 1;
  p.pieceId = kPieceT;
  p.pieceX = 4;
  p.pieceY = 2;
  p.holdId = -1;
  p.garbageIn = 3;
  p.queue = {0, 1, 2, 3, 4, 5, 6, 0, 1};
  p.board[0][22].code = PieceCell(kPieceI);
  p.board[9][22].code = kCellGarbage;
  p.board[5][3].code = PieceCell(kPieceO);
  p.board[4][2].code = PieceCell(kPieceZ);    // hidden row: not dumped
  p.board[10][22].code = PieceCell(kPieceZ);  // outside the well: not dumped
  p.board[1][10].code = 9;  // a code of no picture

  const nlohmann::json j = DumpPlayer(p);
  EXPECT_EQ(j["score"], 1200);
  EXPECT_EQ(j["lines"], 12);
  EXPECT_EQ(j["level"], 1);
  EXPECT_EQ(j["pieceId"], 5);
  EXPECT_EQ(j["pieceX"], 4);
  EXPECT_EQ(j["pieceY"], 2);
  EXPECT_EQ(j["holdId"], -1);
  EXPECT_EQ(j["garbageIn"], 3);
  EXPECT_EQ(j["queue"], nlohmann::json({0, 1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(j["rows"].size(), 20u);
  EXPECT_EQ(j["rows"][0], ".....O....");
  EXPECT_EQ(j["rows"][7], ".?........");
  EXPECT_EQ(j["rows"][19], "I........G");
  EXPECT_EQ(j["rows"][10], "..........");

  ResetDumpSections();
  AddDumpSection([](nlohmann::json& d) { d["extra"] = 7; });
  AppState = kAppGame;
  GameMode = kModeVersus;
  const nlohmann::json all = DumpState();
  EXPECT_EQ(all["AppState"], 2);
  EXPECT_EQ(all["GameMode"], 2);
  EXPECT_EQ(all["extra"], 7);
  EXPECT_EQ(all["Player2"], j);
  EXPECT_EQ(all["Match"], MatchJson(TheMatch)) << "every field of the live match";
  ResetDumpSections();

  AppState = kAppTitle;
  InitGameData();
}

}  // namespace
}  // namespace plodix
