#pragma once
// The directory a run writes its PNG frames into, opened once and locked for the run, so
// that a second run into it is refused instead of spoiling both. The lock is on the
// directory itself (flock), so it leaves no file behind, counts as no frame and goes with
// the run however it ends.

#include <stdexcept>
#include <string>

// Another run holds the directory.
struct FramesDirBusy : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FramesDir {
 public:
  // Opens and locks `path` (links followed, as the user gave it), first making it (one
  // level) if it is missing and `make` is set. Throws FramesDirBusy if another run holds
  // it, std::runtime_error with the reason for anything else. A file system that takes no
  // locks is used unlocked.
  FramesDir(std::string path, bool make);
  ~FramesDir();
  FramesDir(FramesDir&& other) noexcept;
  FramesDir& operator=(FramesDir&& other) noexcept;
  FramesDir(const FramesDir&) = delete;
  FramesDir& operator=(const FramesDir&) = delete;

  int Fd() const { return fd_; }
  // As given, never empty ("." for the current directory).
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};
