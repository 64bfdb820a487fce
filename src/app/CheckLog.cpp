#include "app/CheckLog.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "core/OneLine.h"
#include "output/FrameLog.h"

namespace {

constexpr const char* kHeader = "# frant frame log: ";

[[noreturn]] void Bad(const std::string& path, const std::string& why) {
  throw std::runtime_error("--check-log " + OneLine(path) + ": " + why);
}

// "INDEX MS SCREEN PALETTE", as the frame log writes it.
bool IsRefreshLine(const std::string& line) {
  std::istringstream fields(line);
  std::string index, ms, screen, palette, more;
  if (!(fields >> index >> ms >> screen >> palette) || (fields >> more)) return false;
  auto all = [](const std::string& s, auto ok) {
    for (char c : s) {
      if (!ok(static_cast<unsigned char>(c))) return false;
    }
    return !s.empty();
  };
  const auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
  const auto hex = [](unsigned char c) { return std::isdigit(c) != 0 || (c >= 'a' && c <= 'f'); };
  const auto time = [](unsigned char c) { return std::isdigit(c) != 0 || c == '.'; };
  return all(index, digit) && all(ms, time) && screen.size() == 16 && all(screen, hex) &&
         palette.size() == 16 && all(palette, hex);
}

// The header's options: "--seed N", then "--keys SCRIPT", "--from SCENE", "--to SCENE".
void ReadHeader(const std::string& path, const std::string& options, FrameLogFile& log) {
  std::istringstream words(options);
  std::string name, value;
  while (words >> name) {
    if (name == "--loop") {
      Bad(path, "it is the log of a --loop run, which never ends; check the log of one round");
    }
    if (!(words >> value)) Bad(path, "its header line ends after " + OneLine(name));
    if (name == "--seed") {
      char* end = nullptr;
      errno = 0;
      const unsigned long long seed = std::strtoull(value.c_str(), &end, 10);
      if (errno != 0 || *end != '\0' || value[0] == '-' || seed > 0xffffffffULL) {
        Bad(path, "its header names a bad seed " + OneLine(value));
      }
      log.Seed = static_cast<std::uint32_t>(seed);
    } else if (name == "--keys") {
      log.Keys = value;
    } else if (name == "--from") {
      log.From = value;
    } else if (name == "--to") {
      log.To = value;
    } else {
      Bad(path, "its header names an option this program does not replay: " + OneLine(name));
    }
  }
}

// What differs between two refresh lines.
std::string Differences(const std::string& want, const std::string& got) {
  std::istringstream w(want), g(got);
  std::string wi, wm, ws, wp, gi, gm, gs, gp;
  w >> wi >> wm >> ws >> wp;
  g >> gi >> gm >> gs >> gp;
  std::string what;
  const auto add = [&what](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
  if (wi != gi || wm != gm) add("its number or time (log " + wi + " at " + wm + " ms)");
  if (ws != gs) add("the screen (log " + ws + ", run " + gs + ")");
  if (wp != gp) add("the palette (log " + wp + ", run " + gp + ")");
  return what;
}

}  // namespace

FrameLogFile ReadFrameLogFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Bad(path, std::strerror(errno));
  FrameLogFile log;
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    const bool first = ++number == 1;
    if (first && line.rfind(kHeader, 0) == 0) {
      ReadHeader(path, line.substr(std::strlen(kHeader)), log);
    } else if (!line.empty() && line[0] == '#') {
      // a comment
    } else if (!IsRefreshLine(line)) {
      Bad(path, "line " + std::to_string(number) + " is not a frame log line: \"" +
                    OneLine(line.substr(0, 60)) + "\"");
    } else {
      log.Lines.push_back(line);
    }
  }
  if (in.bad()) Bad(path, std::strerror(errno));
  if (log.Lines.empty()) Bad(path, "it holds no refresh");
  return log;
}

CheckLogSink::CheckLogSink(std::string path, std::vector<std::string> lines,
                           const std::string& scene)
    : path_(std::move(path)), lines_(std::move(lines)), scene_(scene) {}

void CheckLogSink::Refresh(std::uint64_t index, std::int64_t timeNs, const Surface& screen,
                           const Dac& dac) {
  std::string got = FrameLogLine(index, timeNs, screen, dac);
  got.pop_back();  // its line end
  const std::string where = "refresh " + std::to_string(index) +
                            (scene_.empty() ? "" : " in " + scene_) + " at " +
                            std::to_string(timeNs / 1'000'000) + " ms";
  if (next_ >= lines_.size()) {
    throw std::runtime_error(where + " goes on past the end of " + OneLine(path_) + ", " +
                             std::to_string(lines_.size()) + " refreshes long");
  }
  const std::string& want = lines_[next_++];
  if (got != want) {
    throw std::runtime_error(where + " differs from " + OneLine(path_) + " in " +
                             Differences(want, got));
  }
}

std::string CheckLogSink::Finish() const {
  if (next_ < lines_.size()) {
    throw std::runtime_error("the run ended after " + std::to_string(next_) + " refreshes; " +
                             OneLine(path_) + " goes on for " + std::to_string(lines_.size()) +
                             ", to \"" + lines_.back() + "\"");
  }
  return OneLine(path_) + ": all " + std::to_string(lines_.size()) + " refreshes match";
}
