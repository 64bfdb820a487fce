#pragma once
// SIGINT and SIGTERM leave the program the way Escape does, at the next platform call.

void InstallExitSignals();
// The signal that arrived, or 0.
int PendingExitSignal();
// Leaves the program with 128 + the signal, if one arrived.
void ExitIfSignalled();
void RaiseExitSignalForTest(int signal);
