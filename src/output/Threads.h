#pragma once
// Threads that do an output's work in the background. They keep every asynchronous signal
// blocked, so that a signal interrupts the main thread's blocking calls, where it is acted on.

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

template <typename F>
std::thread StartWorker(F&& body) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread worker(std::forward<F>(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return worker;
}
