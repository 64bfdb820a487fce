#pragma once
// How an output that may block learns that the program must end: a descriptor that becomes
// readable then (poll it beside what the wait is for), and the call that leaves the program.
// The program's signal handling provides both; outputs know nothing of signals.

#include <poll.h>

struct Interrupt {
  int Fd = -1;                // -1: nothing ever interrupts
  void (*Leave)() = nullptr;  // throws, when the interruption has come

  bool Pending() const {
    if (Fd < 0) return false;
    pollfd p{Fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
  }
  // Leaves the program if the interruption has come.
  void Check() const {
    if (Leave != nullptr && Pending()) Leave();
  }
};
