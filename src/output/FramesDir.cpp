/*
 * Turns a path into one open directory descriptor that carries the flock. Moves hand that
 * descriptor on, and no code unlocks it: closing it in the destructor ends the lock.
 */
#include "output/FramesDir.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "output/PrivateDir.h"

FramesDir::FramesDir(std::string path, bool make)
    : path_(path.empty() ? std::string(".") : std::move(path)) {
  if (make && mkdir(path_.c_str(), 0777) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create frame directory " + path_ + ": " +
                             std::strerror(errno));
  }
  fd_ = OpenDirectory(path_);
  if (fd_ < 0) {
    throw std::runtime_error("cannot open frame directory " + path_ + ": " + std::strerror(errno));
  }
  int locked = 0;
  do {
    locked = flock(fd_, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    // Saved first, since close may change errno.
    const int error = errno;
    if (error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == EBADF) return;
    // A constructor that throws gets no destructor call, so the descriptor is closed by hand.
    close(fd_);
    if (error == EWOULDBLOCK) {
      throw FramesDirBusy("frame directory " + path_ + " is being written by another run");
    }
    throw std::runtime_error("cannot lock frame directory " + path_ + ": " + std::strerror(error));
  }
}

FramesDir::FramesDir(FramesDir&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

// Swapping leaves this object's former directory open and locked until other is destroyed;
// assigning to itself changes nothing.
FramesDir& FramesDir::operator=(FramesDir&& other) noexcept {
  std::swap(path_, other.path_);
  std::swap(fd_, other.fd_);
  return *this;
}

FramesDir::~FramesDir() {
  if (fd_ >= 0) close(fd_);
}
