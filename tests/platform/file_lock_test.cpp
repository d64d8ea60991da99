// The lock that games sharing a settings folder take in turn: one process
// holds it at a time, a waiter gives up after its bound and says why (busy),
// and a lock file planted as a link, or a folder in its place, is never
// followed and said to be unusable.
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
  for (int waitMs : {0, 50}) {
    const FileLock waiting(path, waitMs);
    EXPECT_FALSE(waiting.held());
    EXPECT_TRUE(waiting.busy()) << "a later try may get it";
    EXPECT_FALSE(waiting.unusable());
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

  // A link where the lock file goes is not followed; neither it nor a
  // folder there ever serves as a lock, however long one waits.
  const fs::path planted = dir / "planted.lock";
  fs::create_symlink(dir / "elsewhere", planted);
  const fs::path folder = dir / "folder.lock";
  fs::create_directories(folder);
  for (const fs::path& unusable : {planted, folder}) {
    const FileLock lock(unusable.string(), 0);
    EXPECT_FALSE(lock.held()) << unusable;
    EXPECT_TRUE(lock.unusable()) << lock.why();
    EXPECT_FALSE(lock.busy()) << unusable;
  }
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  ::close(held[0]);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace plodix
