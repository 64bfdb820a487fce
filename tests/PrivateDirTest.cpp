#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "TempFiles.h"
#include "output/PrivateDir.h"
#include "output/WholeFile.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The umask for the length of a test.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

TEST(PrivateDir, IsThisUsersAloneAndGoesWithWhatItHolds) {
  TempDir temp("private_dir");
  // A umask that takes the owner's write bit away.
  const Umask mask(0222);
  fs::path made;
  {
    const PrivateDir dir(temp.Path().string());
    const std::set<std::string> names = Names(temp.Path());
    ASSERT_EQ(names.size(), 1u);
    made = temp.Path() / *names.begin();
    EXPECT_EQ(made.filename().string().rfind(".frant-tmp-", 0), 0u) << made;
    EXPECT_EQ(ModeOf(made), 0700u) << "whatever the umask";
    const int fd = dir.Create("left.png");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ModeOf(made / "left.png"), 0444u) << "as any new file under this umask";
    EXPECT_EQ(dir.Create("left.png"), -1) << "made once only";
    EXPECT_EQ(errno, EEXIST);
    close(fd);
  }
  EXPECT_TRUE(Names(temp.Path()).empty()) << "a file left in it goes with it";
}

TEST(PrivateDir, MovesOutItsOwnFileOnlyAndRemovesOnlyItself) {
  TempDir temp("private_move");
  const fs::path victim = temp.Path() / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, temp.Path() / "planted");
  std::ofstream(temp.Path() / "taken") << "mine";
  {
    const PrivateDir dir(temp.Path().string());
    for (const char* file : {"a", "b"}) {
      const int fd = dir.Create(file);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(WriteAllAndClose(fd, "new", 3), 0);
    }
    // A link at the name is replaced, not followed; a name taken stays taken when asked.
    EXPECT_EQ(dir.MoveOut("a", "planted"), 0);
    EXPECT_EQ(dir.MoveOut("b", "taken", false), EEXIST);
    // A neighbour moves the directory away and puts a directory of its own at its name.
    fs::path mine;
    for (const std::string& n : Names(temp.Path())) {
      if (n.rfind(".frant-tmp-", 0) == 0) mine = temp.Path() / n;
    }
    fs::rename(mine, temp.Path() / "moved");
    fs::create_directory(mine);
    EXPECT_EQ(dir.MoveOut("b", "c"), 0) << "through its descriptor, wherever it is now";
  }
  EXPECT_EQ(Slurp(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(temp.Path() / "planted"));
  EXPECT_EQ(Slurp(temp.Path() / "planted"), "new");
  EXPECT_EQ(Slurp(temp.Path() / "taken"), "mine");
  EXPECT_EQ(Slurp(temp.Path() / "c"), "new");
  // Its own, moved away, stays where the neighbour put it; the neighbour's stays too.
  EXPECT_EQ(Names(temp.Path()).size(), 6u);
  EXPECT_TRUE(fs::is_empty(temp.Path() / "moved"));
}

TEST(WriteAllAndClose, SaysWhatFailed) {
  EXPECT_EQ(WriteAllAndClose(open("/dev/full", O_WRONLY), "x", 1), ENOSPC);
  EXPECT_EQ(WriteAllAndClose(open("/dev/null", O_RDONLY), "x", 1), EBADF);
  EXPECT_EQ(WriteAllAndClose(open("/dev/null", O_WRONLY), "x", 1), 0);
}

TEST(WriteWholeFile, ReplacesAFileOnlyWithAWholeOne) {
  TempDir temp("whole_file");
  const fs::path file = temp.Path() / "b.json";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  WriteWholeFile(file.string(), "new");
  EXPECT_EQ(Slurp(file), "new");
  EXPECT_EQ(ModeOf(file), 0600u) << "a file replaced keeps its permissions";
  // A write that the disk cuts short leaves the old file and nothing beside it.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    WriteWholeFile(file.string(), std::string(100, 'x'));
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(Slurp(file), "new");
  EXPECT_EQ(Names(temp.Path()), std::set<std::string>{"b.json"});
}

TEST(WriteWholeFile, FollowsALinkAndWritesADeviceAsItIs) {
  TempDir temp("whole_link");
  fs::create_directory(temp.Path() / "real");
  const fs::path link = temp.Path() / "latest.json";
  // A link to a file yet to be made, as the user may keep one.
  fs::create_symlink("real/run.json", link);
  WriteWholeFile(link.string(), "{}");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(temp.Path() / "real" / "run.json"), "{}");
  EXPECT_NO_THROW(WriteWholeFile("/dev/null", "{}"));
  EXPECT_THROW(WriteWholeFile("/dev/full", "{}"), std::runtime_error);
  EXPECT_EQ(Names(temp.Path()), (std::set<std::string>{"latest.json", "real"}));
}

}  // namespace
