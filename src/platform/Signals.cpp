#include "platform/Signals.h"

#include <csignal>

#include "machine/ExitProgram.h"

namespace {
volatile std::sig_atomic_t gSignal = 0;

extern "C" void OnExitSignal(int signal) {
  gSignal = signal;
}
}  // namespace

void InstallExitSignals() {
  std::signal(SIGINT, OnExitSignal);
  std::signal(SIGTERM, OnExitSignal);
}

int PendingExitSignal() {
  return gSignal;
}

void ExitIfSignalled() {
  if (gSignal != 0) throw ExitProgram{128 + gSignal};
}

void RaiseExitSignalForTest(int signal) {
  gSignal = signal;
}
