#include "platform/Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "machine/ExitProgram.h"

namespace {

constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t gSignal = 0;
// A pipe that the handler writes one byte into: poll wakes on it, with no race between
// looking at the flag and starting to wait.
int gWake[2] = {-1, -1};

void MakeWakePipe() {
  if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
}

void Wake() {
  if (gWake[1] < 0) return;
  const int saved = errno;
  const char byte = 1;
  // A full pipe is still readable, which is all a waiter looks at.
  ssize_t ignored = write(gWake[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

extern "C" void OnExitSignal(int signal) {
  // The first signal decides the exit code; a second one changes nothing.
  if (gSignal == 0) gSignal = signal;
  Wake();
}

}  // namespace

void InstallExitSignals() {
  MakeWakePipe();
  struct sigaction action {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kExitSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = 0;  // no SA_RESTART
  sigset_t handled;
  sigemptyset(&handled);
  for (int s : kExitSignals) {
    // A signal ignored from the start (nohup, a background job) stays ignored, as the
    // one who started us wanted.
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
    sigaddset(&handled, s);
  }
  // A mask inherited from whoever started us would keep the handlers from ever running; a
  // signal that waited in it arrives now.
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
}

int PendingExitSignal() {
  return gSignal;
}

void ExitIfSignalled() {
  if (gSignal != 0) throw ExitProgram{128 + gSignal};
}

int ExitSignalFd() {
  MakeWakePipe();
  return gWake[0];
}

void RaiseExitSignalForTest(int signal) {
  MakeWakePipe();
  gSignal = signal;
  if (signal != 0) {
    Wake();
    return;
  }
  char drain[64];
  while (gWake[0] >= 0 && read(gWake[0], drain, sizeof drain) > 0) {
  }
}
