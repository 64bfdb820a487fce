#pragma once
// What someone else sharing a directory sees of it: the names made or moved into it, as
// they come, on a thread of its own. `seen` gets the names that came since its last call,
// every `pollMs` at the latest, and is called then even when none came, so that a
// neighbour may also act on a moment of its own.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct NewName {
  std::string Name;
  bool Directory = false;
};

class NewNames {
 public:
  using Seen = std::function<void(const std::vector<NewName>&)>;

  NewNames(const std::filesystem::path& dir, int pollMs, Seen seen) : seen_(std::move(seen)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO);
    thread_ = std::thread([this, pollMs] { Watch(pollMs); });
  }
  ~NewNames() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  NewNames(const NewNames&) = delete;
  NewNames& operator=(const NewNames&) = delete;

 private:
  void Watch(int pollMs) {
    alignas(inotify_event) char buffer[64 * 1024];
    while (!stop_) {
      std::vector<NewName> names;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, pollMs) > 0) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
          if (event->len > 0) names.push_back({event->name, (event->mask & IN_ISDIR) != 0});
        }
      }
      seen_(names);
    }
  }

  Seen seen_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
