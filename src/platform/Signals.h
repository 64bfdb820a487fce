#pragma once
// The one way signals end the program. SIGINT, SIGTERM, SIGHUP and SIGQUIT leave it the way
// Escape does, with 128 + the signal: at the next platform call, or at once from any wait
// that watches ExitSignalFd(). SIGPIPE is ignored, so a closed output fails its write and
// never ends the program by itself.

// Installed first, before any output is opened. Calls blocked when a signal arrives are not
// restarted: they return EINTR, and a wait on ExitSignalFd() wakes. A signal ignored when
// the program started stays ignored; one blocked then is unblocked.
void InstallExitSignals();
// The first exit signal that arrived, or 0.
int PendingExitSignal();
// Leaves the program with 128 + the signal, if one arrived.
void ExitIfSignalled();
// Readable from the moment an exit signal arrives, and from then on; poll it beside whatever
// a wait blocks on. Never read it.
int ExitSignalFd();
// The same from the second exit signal on: it cuts short what the first lets finish.
int RepeatedExitSignalFd();
// 0 forgets the signal.
void RaiseExitSignalForTest(int signal);
