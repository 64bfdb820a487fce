#include "output/PrivateDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace {

// Six letters or digits that no neighbour can guess in advance.
std::string RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (getentropy(bytes, sizeof bytes) != 0) {
    // No source of entropy: the clock and the process still differ.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) * 2654435761u ^
                             static_cast<unsigned long long>(getpid()) << 20;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005ull + 1442695040888963407ull;
      b ^= static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

std::runtime_error CannotMake(const std::string& parentName, int error) {
  return std::runtime_error("cannot make a private directory in " + parentName + ": " +
                            std::strerror(error));
}

}  // namespace

int OpenDirectory(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

PrivateDir::PrivateDir(int parentFd, const std::string& parentName)
    : PrivateDir(fcntl(parentFd, F_DUPFD_CLOEXEC, 0), parentName, true) {}

PrivateDir::PrivateDir(const std::string& parent)
    : PrivateDir(OpenDirectory(parent), parent, true) {}

PrivateDir::PrivateDir(int ownFd, const std::string& parentName, bool) : parentFd_(ownFd) {
  if (parentFd_ < 0) throw CannotMake(parentName, errno);
  int error = 0;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    name_ = ".frant-tmp-" + RandomSuffix();
    if (mkdirat(parentFd_, name_.c_str(), 0700) != 0) {
      error = errno;
      if (error == EEXIST) continue;
      break;
    }
    // Between making it and opening it, someone who can write in the parent could have put
    // something else there: only a directory of this user's, opened without following a
    // link, is this one. Whatever else is there is theirs, and another name is tried.
    const int fd =
        openat(parentFd_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    error = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : st.st_uid != geteuid() ? EPERM : 0;
    if (error == 0) {
      fd_ = fd;
      dev_ = st.st_dev;
      ino_ = st.st_ino;
    } else if (fd >= 0) {
      close(fd);
    }
    if (error != 0 && error != ENOTDIR && error != ELOOP && error != ENOENT && error != EPERM)
      break;
  }
  // Whatever the umask, this user may write in it and no one else may.
  if (fd_ >= 0 && fchmod(fd_, 0700) != 0) {
    error = errno;
    close(fd_);
    fd_ = -1;
    unlinkat(parentFd_, name_.c_str(), AT_REMOVEDIR);
  }
  if (fd_ < 0) {
    close(parentFd_);
    throw CannotMake(parentName, error != 0 ? error : EEXIST);
  }
}

PrivateDir::~PrivateDir() {
  const int listFd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  DIR* list = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (list == nullptr && listFd >= 0) close(listFd);
  if (list != nullptr) {
    while (const dirent* entry = readdir(list)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        unlinkat(fd_, entry->d_name, 0);
      }
    }
    closedir(list);
  }
  // Only if the name still holds this directory: a neighbour may have moved it away.
  struct stat st {};
  if (fstatat(parentFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev_ &&
      st.st_ino == ino_) {
    unlinkat(parentFd_, name_.c_str(), AT_REMOVEDIR);
  }
  close(fd_);
  close(parentFd_);
}

int PrivateDir::Create(const std::string& name) const {
  for (;;) {
    const int fd =
        openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int PrivateDir::MoveOut(const std::string& name, const std::string& to, bool replace) const {
  if (replace) return renameat(fd_, name.c_str(), parentFd_, to.c_str()) == 0 ? 0 : errno;
#ifdef RENAME_NOREPLACE
  if (renameat2(fd_, name.c_str(), parentFd_, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system that cannot rename without replacing: a hard link fails the same way
  // when the name is taken, and is as atomic.
  if (linkat(fd_, name.c_str(), parentFd_, to.c_str(), 0) != 0) return errno;
  unlinkat(fd_, name.c_str(), 0);
  return 0;
}

void PrivateDir::Remove(const std::string& name) const noexcept {
  unlinkat(fd_, name.c_str(), 0);
}

int WriteAll(int fd, std::string_view bytes) {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, at, left);
    if (n > 0) {
      at += n;
      left -= static_cast<std::size_t>(n);
    } else if (n == 0) {
      return ENOSPC;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int CloseAfter(int fd, int error) {
  // Linux releases the descriptor even when close is interrupted; only a real failure counts.
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

int WriteAllAndClose(int fd, const void* data, std::size_t size) {
  return CloseAfter(fd, WriteAll(fd, {static_cast<const char*>(data), size}));
}
