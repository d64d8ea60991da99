// A new file under the first free name of a series: games that save at the
// same moment each keep their own file, and nothing that already holds a
// name (a file, a link, a folder) is replaced or followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/processes_together.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::string bytes;
  return ReadFileBounded(path.string(), 1024, &bytes) == BoundedRead::kOk ? bytes : "(unread)";
}

std::string SaveName(int n) { return "save-" + std::to_string(n) + ".bin"; }

class NewFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("plodix_new_file_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// Processes released at once, each saving several files under the same
// series of names: every file is there afterwards, each under a name of its
// own, and no temporary is left.
TEST_F(NewFileTest, ProcessesSavingAtOnceEachKeepTheirFiles) {
  struct Case {
    int processes;
    int filesEach;
  };
  const Case cases[] = {{2, 20}, {8, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.processes) + " processes");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<int> failures = RunTogether(c.processes, nullptr, [&](int p) {
      int failed = 0;
      for (int f = 0; f < c.filesEach; ++f) {
        std::string why;
        const std::string bytes = std::to_string(p) + "-" + std::to_string(f);
        failed += WriteNewFile(dir.string(), SaveName, 999, bytes, &why).empty() ? 1 : 0;
      }
      return failed;
    });
    EXPECT_EQ(failures, std::vector<int>(static_cast<std::size_t>(c.processes), 0));
    std::set<std::string> names, contents, wanted;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.insert(entry.path().filename().string());
      contents.insert(ReadAll(entry.path()));
    }
    std::set<std::string> wantedNames;
    for (int p = 0; p < c.processes; ++p) {
      for (int f = 0; f < c.filesEach; ++f) wanted.insert(std::to_string(p) + "-" + std::to_string(f));
    }
    for (int n = 1; n <= c.processes * c.filesEach; ++n) wantedNames.insert(SaveName(n));
    EXPECT_EQ(contents, wanted);
    EXPECT_EQ(names, wantedNames);
  }
}

TEST_F(NewFileTest, WhatHoldsANameIsNeverReplacedOrFollowed) {
  std::ofstream(dir / SaveName(1)) << "a player's file";
  fs::create_symlink(dir / "elsewhere", dir / SaveName(2));
  fs::create_directories(dir / SaveName(3));
  std::string why;
  EXPECT_EQ(WriteNewFile(dir.string(), SaveName, 4, "new", &why), (dir / SaveName(4)).string());
  EXPECT_EQ(ReadAll(dir / SaveName(4)), "new");
  EXPECT_EQ(ReadAll(dir / SaveName(1)), "a player's file");
  EXPECT_TRUE(fs::is_symlink(dir / SaveName(2)));
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));

  // Every name taken: nothing written, nothing left behind, and why.
  EXPECT_EQ(WriteNewFile(dir.string(), SaveName, 4, "more", &why), "");
  EXPECT_NE(why.find("taken"), std::string::npos) << why;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
}

}  // namespace
}  // namespace plodix
