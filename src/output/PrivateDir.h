#pragma once
// Files that no one else can redirect. A directory an output goes in may be writable by
// others (a shared /tmp): anything made there under a name they can guess, they can plant a
// link at first or swap for a link after. So each file is made in a directory of the
// program's own beside its name (mode 0700: no one else can make, swap or plant anything in
// it), created exclusively, written through the descriptor that made it, and moved from
// there to its name once whole. Both directories are used through descriptors only, so that
// renaming either of them redirects nothing.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// A directory opened for use through its descriptor (close-on-exec): links in the name are
// followed, as a name the user gave is. A descriptor, or -1 with errno set.
int OpenDirectory(const std::string& path);

class PrivateDir {
 public:
  // Makes `.frant-tmp-XXXXXX` in the directory open as parentFd (which it duplicates, so the
  // caller may close its own); `parentName` names that directory in messages. Throws
  // std::runtime_error with the reason.
  PrivateDir(int parentFd, const std::string& parentName);
  // The same in the directory `parent` names, links followed.
  explicit PrivateDir(const std::string& parent);
  // Removes what is still in it, then itself (unless someone moved it away).
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  // A new file `name` in it, for writing: its mode is 0666 less the umask, as any new file's.
  // A descriptor (close-on-exec), or -1 with errno set (EEXIST if it is there already).
  int Create(const std::string& name) const;
  // 0, or the errno of the rename: moves `name` from here to `to` in the parent directory,
  // replacing what is there when `replace`, else failing with EEXIST if anything is.
  int MoveOut(const std::string& name, const std::string& to, bool replace = true) const;
  // Removes `name` from it, if it is there.
  void Remove(const std::string& name) const noexcept;

  int Fd() const { return fd_; }
  int ParentFd() const { return parentFd_; }

 private:
  // Takes ownership of ownFd, the parent's descriptor (-1: errno says why there is none).
  PrivateDir(int ownFd, const std::string& parentName, bool);

  int parentFd_ = -1;
  int fd_ = -1;
  std::string name_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// 0, or the errno of what failed: every byte written through fd (a write that makes no
// progress is ENOSPC).
int WriteAll(int fd, std::string_view bytes);
// fd closed after work on it that ended in `error` (0 or an errno): that error, else the
// close's own failure, else 0.
int CloseAfter(int fd, int error);
// WriteAll, then fd closed: the first failure's errno, or 0. fd is closed either way.
int WriteAllAndClose(int fd, const void* data, std::size_t size);
