/*
 * Writes a file by one of two routes, chosen after the path's links are resolved. An existing
 * target that is neither a regular file nor a directory is opened and filled in place; anything
 * else is filled in a private folder, then moved over the target's name. Helpers pass errors up as
 * errno values, and Fail turns them into exceptions.
 */
#include "output/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "output/PrivateDir.h"

namespace {

[[noreturn]] void Fail(int error) {
  throw std::runtime_error(std::strerror(error));
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of links ends at, whether it exists or not.
std::string FollowLinks(std::string path) {
  // The bound ends a circle of links with ELOOP instead of looping forever.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) Fail(errno);
    const std::string to(target, static_cast<std::size_t>(n));
    // A relative target counts from the link's own directory: /a/b pointing to ../c becomes
    // /a/../c.
    path = to.front() == '/' ? to : DirectoryOf(path).append("/").append(to);
  }
  Fail(ELOOP);
}

void WriteSpecial(const std::string& path, const std::function<int(int)>& fill,
                  const Interrupt& interrupt) {
  int fd = -1;
  // Opening a FIFO blocks until it has a reader; a signal ends that wait with EINTR, and the
  // interrupt is checked before trying again.
  for (;;) {
    fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) break;
    if (errno != EINTR) Fail(errno);
    interrupt.Check();
  }
  if (const int error = CloseAfter(fd, fill(fd)); error != 0) Fail(error);
}

}  // namespace

void WriteWholeFile(const std::string& path, std::string_view bytes, Interrupt interrupt) {
  WriteWholeFile(
      path, [bytes](int fd) { return WriteAll(fd, bytes); }, interrupt);
}

void WriteWholeFile(const std::string& path, const std::function<int(int fd)>& fill,
                    Interrupt interrupt) {
  const std::string target = FollowLinks(path);
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
    WriteSpecial(target, fill, interrupt);
    return;
  }
  const std::string dir = DirectoryOf(target), name = BaseOf(target);
  const PrivateDir beside(dir);
  const int fd = beside.Create(name);
  if (fd < 0) Fail(errno);
  int error = 0;
  // The old mode is set before the move, so the name never shows the new file with other
  // permissions. A failure here still lets the fill run, but prevents the move.
  if (exists && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  const int written = CloseAfter(fd, fill(fd));
  if (error == 0) error = written;
  if (error == 0) error = beside.MoveOut(name, name);
  if (error != 0) Fail(error);
}
