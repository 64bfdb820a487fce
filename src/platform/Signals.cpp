#include "platform/Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "machine/ExitProgram.h"

namespace {

constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t gSignal = 0;
// Pipes that the handler writes one byte into: poll wakes on them, with no race between
// looking at the flag and starting to wait. One for the first signal, one for any after it.
int gWake[2] = {-1, -1};
int gAgain[2] = {-1, -1};

void MakePipe(int (&fds)[2]) {
  if (fds[0] < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
}

void MakeWakePipes() {
  MakePipe(gWake);
  MakePipe(gAgain);
}

void Wake(const int (&fds)[2]) {
  if (fds[1] < 0) return;
  const int saved = errno;
  const char byte = 1;
  // A full pipe is still readable, which is all a waiter looks at.
  ssize_t ignored = write(fds[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void Drain(const int (&fds)[2]) {
  char drain[64];
  while (fds[0] >= 0 && read(fds[0], drain, sizeof drain) > 0) {
  }
}

extern "C" void OnExitSignal(int signal) {
  // The first signal decides the exit code; a second one only cuts short what the first
  // let finish.
  if (gSignal == 0) {
    gSignal = signal;
  } else {
    Wake(gAgain);
  }
  Wake(gWake);
}

}  // namespace

void InstallExitSignals() {
  MakeWakePipes();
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
  MakeWakePipes();
  return gWake[0];
}

int RepeatedExitSignalFd() {
  MakeWakePipes();
  return gAgain[0];
}

void RaiseExitSignalForTest(int signal) {
  MakeWakePipes();
  gSignal = signal;
  if (signal != 0) {
    Wake(gWake);
    return;
  }
  Drain(gWake);
  Drain(gAgain);
}
