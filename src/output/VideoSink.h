#pragma once
// Every refresh piped into ffmpeg as a raw RGB frame, 70 to the second of display time, so
// a recording keeps the demo's timing whatever the run's own speed.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>

#include "machine/FrameSink.h"

class VideoSink : public FrameSink {
 public:
  // .mp4 .webm .mkv .gif, in any case.
  static bool IsVideoPath(const std::string& path);
  // The program's full path from PATH (or the name itself when it holds a '/'), if it is
  // executable; empty otherwise.
  static std::string FindFfmpeg(const std::string& program = "ffmpeg");

  // Starts ffmpeg writing path at width x height (see WindowSizeFor). Throws
  // std::runtime_error when the extension is not a video's or ffmpeg cannot be started.
  VideoSink(std::string path, int width, int height, const std::string& ffmpeg = "ffmpeg");
  // Waits for ffmpeg to finish the file; never throws.
  ~VideoSink() override;
  VideoSink(const VideoSink&) = delete;
  VideoSink& operator=(const VideoSink&) = delete;

  // Refreshes the display skipped are filled with the frame before them. Throws
  // std::runtime_error once if ffmpeg has gone.
  void Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
               const Dac& dac) override;
  // Ends the input and waits for ffmpeg; throws std::runtime_error if it failed.
  void Close() override;

 private:
  static constexpr int kFrameBytes = kSurfaceBytes * 3;

  void Start(const std::string& ffmpeg, int width, int height);
  void WriteFrame();
  // Closes the pipe and reaps ffmpeg; its wait status, or -1 if it was already reaped.
  int Finish();

  std::string path_;
  pid_t child_ = -1;
  int pipe_ = -1;
  bool failed_ = false;
  bool haveFrame_ = false;
  std::uint64_t lastIndex_ = 0;
  std::array<std::uint8_t, kFrameBytes> frame_{};
};
