// ResetAllState really resets everything: the whole app, started as the
// scripted binary starts it (headless SDL, the real media, fake input and
// clock), plays a script; after ResetAllState the same script played again
// must leave the same state dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/dump.h"
#include "app/script.h"
#include "app/state.h"
#include "font/bitmap_font.h"
#include "media/media.h"
#include "support/fake_platform.h"
#include "platform/random.h"
#include "platform/sdl_platform.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;

// One scripted run from start-up to the script's end; the dump of its last
// frame. Leaves the process as ResetAllState left it.
nlohmann::json PlayOnce(std::vector<ScriptEvent> events) {
  SdlOptions options;
  options.headless = true;
  options.frameCap = false;
  if (!StartSdlPlatform(options)) return nullptr;
  FakeClock clock;
  FakeKeyboard keyboard;
  FakePads pads;
  SeededRandom random(3);
  SetPlatform(WithScriptedInput(SdlPlatform(), &clock, &keyboard, &pads, &random));
  ScriptRunner runner(std::move(events), &clock, &keyboard, &pads);
  SetExitHandler([] {});
  StartUp();
  for (std::int64_t frame = 0; frame < 100000; ++frame) {
    runner.BeforeFrame(frame);
    const FrameResult result = RunFrame();
    if (result != FrameResult::kContinue || runner.Done()) break;
  }
  nlohmann::json dump = DumpState();
  Shutdown();
  // The fonts StartUp loaded live as long as the game; let go of them here.
  for (BitmapFont* font : {LoadingFont, MainFont, ShadowFont}) delete font;
  ResetAllState();
  return dump;
}

TEST(ResetAllState, ASecondPlayOfAScriptLeavesTheSameDump) {
  const fs::path dir = fs::temp_directory_path() / ("plodix_replay_" + std::to_string(getpid()));
  fs::create_directories(dir);
  setenv("APPDATA", dir.c_str(), 1);
  const fs::path cwd = fs::current_path();
  ASSERT_EQ(chdir(PLODIX_BINARY_DIR), 0);

  // The longer headless game, without its screenshot and dump lines.
  std::vector<ScriptEvent> events, played;
  std::string error;
  ASSERT_TRUE(LoadScript(PLODIX_SOURCE_DIR "/scripts/headless_game.script", &events, &error))
      << error;
  for (const ScriptEvent& e : events) {
    if (e.kind != ScriptEvent::kScreenshot && e.kind != ScriptEvent::kDump) played.push_back(e);
  }

  ResetAllState();
  const nlohmann::json first = PlayOnce(played);
  ASSERT_FALSE(first.is_null()) << "the video system could not start headless";
  const nlohmann::json second = PlayOnce(played);
  EXPECT_EQ(first["AppState"], 2);
  EXPECT_GT(first["Player1"]["score"].get<int>(), 0);
  EXPECT_EQ(first.dump(1), second.dump(1));

  ASSERT_EQ(chdir(cwd.c_str()), 0);
  unsetenv("APPDATA");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace plodix
