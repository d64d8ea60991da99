// The lock that games sharing a settings folder take in turn: one process
// holds it at a time, a waiter gives up after its bound and says why, and a
// lock file planted as a link is never followed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;

TEST(FileLock, OneProcessHoldsItAtATime) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("plodix_lock_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "Records.json.lock").string();

  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(held[0]);
    ::close(release[1]);
    const FileLock lock(path, 1000);
    const char ok = lock.held() ? 'y' : 'n';
    (void)!::write(held[1], &ok, 1);
    char c;
    while (::read(release[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(held[1]);
  ::close(release[0]);
  char ok = 0;
  ASSERT_EQ(::read(held[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  {
    const FileLock waiting(path, 50);
    EXPECT_FALSE(waiting.held());
    EXPECT_NE(waiting.why().find("locked"), std::string::npos) << waiting.why();
  }
  ::close(release[1]);  // the other process lets go as it ends
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  {
    const FileLock mine(path, 1000);
    EXPECT_TRUE(mine.held()) << mine.why();
  }
  // Let go when the object goes: the next one gets it at once.
  EXPECT_TRUE(FileLock(path, 0).held());

  // A link where the lock file goes is not followed.
  const fs::path planted = dir / "planted.lock";
  fs::create_symlink(dir / "elsewhere", planted);
  const FileLock viaLink(planted.string(), 0);
  EXPECT_FALSE(viaLink.held());
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  ::close(held[0]);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace plodix
