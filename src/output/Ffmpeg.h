#pragma once
// One ffmpeg process: started with fork and exec (no shell), fed through a pipe, its
// messages kept in memory, and ended by closing its input, or by a grace, SIGTERM and
// SIGKILL to its process group when it will not end.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output/Interrupt.h"

// The program's full path from PATH (or the name itself when it holds a '/'), if it is
// executable; empty otherwise.
std::string FindProgram(const std::string& program);

class FfmpegProcess {
 public:
  // Starts args[0] with the rest, in the directory open as `directory` (-1: this one's).
  // With `input`, its standard input is a pipe that Send fills; without, /dev/null. Throws
  // std::runtime_error when it cannot be started.
  FfmpegProcess(const std::vector<std::string>& args, bool input, int directory = -1);
  // Kills it, if it still runs, and reaps it.
  ~FfmpegProcess();
  FfmpegProcess(const FfmpegProcess&) = delete;
  FfmpegProcess& operator=(const FfmpegProcess&) = delete;

  // Writes all of data unless `stopped` says to stop: then the write begun is finished if
  // ffmpeg takes it within a moment. False when it did not all go; `error` then says why,
  // unless it was stopped. `wake` (or -1) and stop.Fd end the waits.
  bool Send(const std::uint8_t* data, std::size_t size, const Interrupt& stop, int wake,
            bool (*stopped)(void*), void* context, std::string& error);
  // The end of its input, which tells ffmpeg to finish the file.
  void EndInput();
  // True once reaped; reaps it if it has ended.
  bool Ended();
  // Its wait status once Ended.
  int Status() const { return status_; }
  // SIGTERM, then SIGKILL, to its group, which outlives ffmpeg itself when a script
  // stands in for it.
  void Terminate();
  void Kill();
  // Its last line, which says why it failed; empty when it said nothing.
  std::string LastMessage() const;

 private:
  pid_t pid_ = -1;
  pid_t group_ = -1;
  int input_ = -1;
  int messages_ = -1;
  int status_ = -1;
};

// How a hurried wait ends processes: a grace to end by themselves, then SIGTERM and a
// grace, then SIGKILL.
struct EndGraces {
  int FinishMs = 550;
  int TerminateMs = 150;
};

// Waits until every process has ended. A hurried wait (or one that `stop` hurries) gives
// them graces.FinishMs in all, which stop.Again() cuts short, then SIGTERM and
// graces.TerminateMs, then SIGKILL. True when they all ended by themselves, before any
// SIGTERM.
bool WaitForAll(const std::vector<FfmpegProcess*>& processes, bool hurry, const Interrupt& stop,
                EndGraces graces = {});

std::string DescribeStatus(int status);
// Closes fd if it is open and marks it closed.
void CloseFd(int& fd);
// The sinks' way to fail: a std::runtime_error with the one-line reason.
[[noreturn]] void Fail(const std::string& why);
bool Succeeded(int status);
