#pragma once
// How an output that may block learns that the program must end: a descriptor that becomes
// readable then (poll it beside what the wait is for), and the call that leaves the program;
// and one that becomes readable when the interruption comes again, which cuts short the
// little that the first lets an output finish. The program's signal handling provides them;
// outputs know nothing of signals.

#include <poll.h>

struct Interrupt {
  int Fd = -1;                // -1: nothing ever interrupts
  void (*Leave)() = nullptr;  // throws, when the interruption has come
  int AgainFd = -1;           // -1: it never comes again

  bool Pending() const { return Readable(Fd); }
  bool Again() const { return Readable(AgainFd); }
  static bool Readable(int fd) {
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
  }
  // Leaves the program if the interruption has come.
  void Check() const {
    if (Leave != nullptr && Pending()) Leave();
  }
};
