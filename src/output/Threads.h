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
  // The new thread takes the mask it is started with; this one gets its own back, even when
  // no thread could be started.
  struct Restore {
    sigset_t* Mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, Mask, nullptr); }
  } restore{&old};
  return std::thread(std::forward<F>(body));
}
