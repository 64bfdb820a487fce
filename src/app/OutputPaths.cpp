#include "app/OutputPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "app/Options.h"
#include "core/OneLine.h"
#include "output/VideoSink.h"

namespace fs = std::filesystem;

namespace {

struct Output {
  const char* Option;
  std::string Path;
  bool FramesDir = false;  // else a file
};

std::string Named(const Output& out) {
  return std::string(out.Option) + " " + OneLine(out.Path);
}

std::string Reason(int error) {
  return std::strerror(error);
}

// The path with symbolic links and dot segments resolved as far as it exists, so that
// two spellings of one place compare equal.
fs::path Resolved(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  if (ec) resolved = absolute.lexically_normal();
  while (!resolved.has_filename() && resolved.has_relative_path()) {
    resolved = resolved.parent_path();
  }
  return resolved;
}

// The directory a new entry at path goes in.
std::string DirectoryOf(const std::string& path) {
  fs::path p(path);
  while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  const fs::path parent = p.parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// Why nothing can be made in dir, or empty.
std::string CannotMakeIn(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT) return "the directory " + OneLine(dir) + " does not exist";
    return OneLine(dir) + ": " + Reason(errno);
  }
  if (!S_ISDIR(st.st_mode)) return OneLine(dir) + " is not a directory";
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    return "cannot write in " + OneLine(dir) + ": " + Reason(errno);
  return {};
}

std::string CheckFile(const Output& out) {
  if (out.Path.back() == '/') return "give a file name, not a directory";
  struct stat st {};
  if (stat(out.Path.c_str(), &st) != 0) {
    const int error = errno;
    if (error != ENOENT && error != ENOTDIR) return Reason(error);
    const std::string why = CannotMakeIn(DirectoryOf(out.Path));
    return why.empty() && error == ENOTDIR ? Reason(error) : why;
  }
  if (S_ISDIR(st.st_mode)) return "is a directory; give a file name";
  if (access(out.Path.c_str(), W_OK) != 0) return "cannot write: " + Reason(errno);
  return {};
}

// A name a frame is written under: NNNNNN.png with six or more digits, or that and .tmp.
bool IsFrameName(const std::string& name) {
  std::size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  const std::string rest = name.substr(digits);
  return digits >= 6 && (rest == ".png" || rest == ".png.tmp");
}

std::vector<fs::path> FramesIn(const std::string& dir) {
  std::vector<fs::path> frames;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    if (IsFrameName(entry.path().filename().string())) frames.push_back(entry.path());
  }
  return frames;
}

std::string CheckFramesDir(const Output& out, bool overwrite) {
  // Neither a video's name nor a directory: a slip more often than a wish for frames.
  if (out.Path.back() != '/' && !fs::is_directory(out.Path)) {
    return "give a directory ending in / for PNG frames, or a video file (.mp4, .webm, .mkv, "
           ".gif)";
  }
  struct stat st {};
  if (stat(out.Path.c_str(), &st) != 0) {
    if (errno == ENOTDIR) return "is not a directory";
    if (errno != ENOENT) return Reason(errno);
    // The frame sink makes the last level only.
    const std::string why = CannotMakeIn(DirectoryOf(out.Path));
    return why.empty() ? why : why + " (only the frames directory itself is made)";
  }
  if (!S_ISDIR(st.st_mode)) return "is not a directory";
  if (access(out.Path.c_str(), W_OK | X_OK) != 0) return "cannot write in it: " + Reason(errno);
  const std::size_t frames = FramesIn(out.Path).size();
  if (frames > 0 && !overwrite) {
    return "already holds " + std::to_string(frames) +
           (frames == 1 ? " numbered frame" : " numbered frames") +
           " of another run; give --overwrite to replace them, or another directory";
  }
  return {};
}

// An existing device or pipe is no file that two outputs could spoil: two logs may well
// both go to /dev/null.
bool IsSpecial(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (IsSpecial(a) || IsSpecial(b)) return false;
  if (Resolved(a) == Resolved(b)) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec);  // hard links; false when either is missing
}

bool Inside(const std::string& file, const std::string& dir) {
  const fs::path f = Resolved(file), d = Resolved(dir);
  auto [dEnd, fAt] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
  return dEnd == d.end() && fAt != f.end();
}

std::vector<Output> OutputsOf(const Options& o) {
  std::vector<Output> outputs;
  if (o.Record) outputs.push_back({"--record", *o.Record, !VideoSink::IsVideoPath(*o.Record)});
  if (o.FrameLog) outputs.push_back({"--frame-log", *o.FrameLog});
  if (o.BenchmarkJson) outputs.push_back({"--benchmark-json", *o.BenchmarkJson});
  return outputs;
}

std::string Collision(const std::vector<Output>& outputs, const Options& o) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Output& a = outputs[i];
    if (a.FramesDir) continue;
    if (o.Font && SameFile(a.Path, *o.Font)) {
      return Named(a) + " would overwrite the font of --font " + OneLine(*o.Font);
    }
    if (o.CheckLog && SameFile(a.Path, *o.CheckLog)) {
      return Named(a) + " would overwrite the log of --check-log " + OneLine(*o.CheckLog);
    }
    for (std::size_t j = 0; j < outputs.size(); ++j) {
      const Output& b = outputs[j];
      if (b.FramesDir && Inside(a.Path, b.Path)) {
        return Named(a) + " is inside the frames directory of " + Named(b) +
               "; give it a place of its own";
      }
      if (j < i && !b.FramesDir && SameFile(a.Path, b.Path)) {
        return Named(a) + " would overwrite " + Named(b) + "; give each output a file of its own";
      }
    }
  }
  return {};
}

}  // namespace

std::string CheckOutputPaths(const Options& o) {
  const std::vector<Output> outputs = OutputsOf(o);
  for (const Output& out : outputs) {
    if (out.Path.empty()) return std::string(out.Option) + ": a path is needed";
  }
  // First, since a collision is the deeper fault: a log inside a frames directory yet to
  // be made is one before it is a log in a missing directory.
  std::string collision = Collision(outputs, o);
  if (!collision.empty()) return collision;
  for (const Output& out : outputs) {
    const std::string why = out.FramesDir ? CheckFramesDir(out, o.Overwrite) : CheckFile(out);
    if (!why.empty()) return Named(out) + ": " + why;
  }
  return {};
}

// The private directory a run killed outright left, with its half-written frames: one of
// this user's, never a link.
bool IsLeftOverPrivateDir(const fs::directory_entry& entry) {
  struct stat st {};
  return entry.path().filename().string().rfind(".frant-tmp-", 0) == 0 &&
         lstat(entry.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

void RemoveOldFrames(const Options& o) {
  if (!o.Overwrite || !o.Record || VideoSink::IsVideoPath(*o.Record)) return;
  std::vector<fs::path> old = FramesIn(*o.Record);
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(*o.Record, ec)) {
    if (IsLeftOverPrivateDir(entry)) old.push_back(entry.path());
  }
  for (const fs::path& path : old) {
    // remove_all takes links away, never what they lead to.
    if (fs::remove_all(path, ec) == static_cast<std::uintmax_t>(-1) || ec) {
      throw std::runtime_error("--overwrite: cannot remove " + OneLine(path.string()) + ": " +
                               ec.message());
    }
  }
}
