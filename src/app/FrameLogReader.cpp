/*
 * Reads a frame log into memory and refuses, with a std::runtime_error, the first line that breaks
 * its format. Reader opens the file, ReadLines cuts its bytes into whole lines, and Take passes
 * each one to Header or Refresh, which fill a single FrameLogFile. Each refresh line is written
 * back through LoggedLine and compared with what was read, so this reader and FrameLogLine have to
 * change together. Failures go through Fail, which first gives a pending interrupt its chance to
 * end the program.
 */
#include "app/FrameLogReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/FileKind.h"
#include "core/OneLine.h"
#include "output/FrameLog.h"

namespace {

// The final space belongs to the prefix. A line that starts with '#' but not with all of this is
// skipped as a comment.
constexpr std::string_view kHeader = "# frant frame log: ";
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;
// How much of a line that is not a refresh line its message quotes.
constexpr std::size_t kQuotedBytes = 60;

std::string NotRegular(mode_t mode) {
  return std::string("it is not a regular file (") + FileKind(mode) + "); a frame log is one";
}

std::string TooLarge() {
  return "it is larger than " + std::to_string(kMaxFrameLogBytes >> 20) +
         " MiB, more than the log of any run that can be checked";
}

// Closes the file also when Fail throws in the middle of reading. It cannot be copied, as two
// owners would close the same number twice.
struct Descriptor {
  explicit Descriptor(int fd) : Fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(Fd); }
  int Fd;
};

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The digit check comes first because from_chars alone would read "12x" as 12 and accept a minus
// for a signed type. A number too large for T fails by its error code. Leading zeros pass here and
// are caught in Refresh.
template <typename T>
bool ParseWhole(std::string_view s, T& value) {
  return AllDigits(s) && std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc{};
}

bool ParseHash(std::string_view s, std::uint64_t& value) {
  if (s.size() != 16) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // Sixteen hexadecimal digits fill exactly 64 bits, so after the checks above this cannot fail or
  // overflow. Capitals were refused there, though from_chars would take them.
  std::from_chars(s.data(), s.data() + s.size(), value, 16);
  return true;
}

// "MS.UUU", as the frame log writes a display time.
bool ParseTime(std::string_view s, std::int64_t& us) {
  // The sign is kept apart because "-0.500" has a whole part of zero, which could not carry it;
  // the result is -500.
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  const std::size_t dot = s.find('.');
  std::int64_t ms = 0, micro = 0;
  // The point and what follows must be four characters, so exactly three decimals: "16.683" gives
  // ms = 16, micro = 683 and 16683 microseconds.
  if (dot == std::string_view::npos || s.size() - dot != 4 || !ParseWhole(s.substr(0, dot), ms) ||
      !ParseWhole(s.substr(dot + 1), micro)) {
    return false;
  }
  // What LoggedLine turns back into nanoseconds must fit.
  constexpr std::int64_t kMostMs = std::numeric_limits<std::int64_t>::max() / 1'000'000 - 1;
  // The division gives 9223372036854 ms, and with .999 after it that would already pass the 64-bit
  // limit in nanoseconds. One millisecond less leaves room for any three decimals.
  if (ms > kMostMs) return false;
  us = (ms * 1000 + micro) * (negative ? -1 : 1);
  return true;
}

std::string Milliseconds(std::int64_t us) {
  // Negating as unsigned is defined even for the lowest value, which has no positive counterpart.
  // The sign is printed separately, so -500 comes out as "-0.500".
  const std::uint64_t magnitude =
      us < 0 ? 0 - static_cast<std::uint64_t>(us) : static_cast<std::uint64_t>(us);
  char text[32];
  std::snprintf(text, sizeof text, "%s%" PRIu64 ".%03" PRIu64, us < 0 ? "-" : "", magnitude / 1000,
                magnitude % 1000);
  return text;
}

// Splits at each single space, so two in a row give an empty field, which the field checks then
// refuse. The views point into the caller's line and last only as long as it does.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t space = line.find(' ');
    fields.push_back(line.substr(0, space));
    if (space == std::string_view::npos) return fields;
    line.remove_prefix(space + 1);
  }
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted += OneLine(text);
  quoted += '"';
  return quoted;
}

// Good for one Read, which moves the log out at the end.
class Reader {
 public:
  Reader(const std::string& path, const Interrupt& interrupt)
      : path_(path), interrupt_(interrupt) {}

  FrameLogFile Read() {
    // Looked at before the open as well: opening a device may act on it.
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) Fail(std::strerror(errno));
    CheckKind(st);
    int fd = -1;
    // O_NONBLOCK keeps the open from waiting if the path has become a pipe since the stat, and
    // O_NOCTTY keeps a terminal from becoming the controlling one. An open broken off by a signal
    // is tried again unless the interrupt ends the run.
    while ((fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0) {
      if (errno != EINTR) Fail(std::strerror(errno));
      interrupt_.Check();
    }
    const Descriptor file{fd};
    // Asked of the open descriptor this time, as the path may name another file by now.
    if (fstat(fd, &st) != 0) Fail(std::strerror(errno));
    CheckKind(st);
    ReadLines(fd);
    // Comments and a header count as lines, so number_ tells an empty file from one without
    // refreshes.
    if (log_.Refreshes.empty()) Fail(number_ == 0 ? "it is empty" : "it holds no refresh line");
    // log_ is a member, so without the move the whole log would be copied.
    return std::move(log_);
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    // A signal that came meanwhile ends the program as a signal does, not as a bad log.
    interrupt_.Check();
    throw std::runtime_error("--check-log " + OneLine(path_) + ": " + why);
  }
  [[noreturn]] void FailLine(std::size_t number, const std::string& why) const {
    Fail("line " + std::to_string(number) + " " + why);
  }

  void CheckKind(const struct stat& st) const {
    if (!S_ISREG(st.st_mode)) Fail(NotRegular(st.st_mode));
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFrameLogBytes) Fail(TooLarge());
  }

  // The file may grow while it is read: the caps hold for what is read, not for its size.
  void ReadLines(int fd) {
    std::vector<char> chunk(kChunkBytes);
    std::string pending;  // the start of a line that the next chunk ends
    std::size_t total = 0;
    for (;;) {
      const ssize_t n = read(fd, chunk.data(), chunk.size());
      // errno is looked at before Check, which might change it. The check follows each read that
      // did not fail, and also one cut short by a signal, which is then repeated.
      if (n < 0 && errno != EINTR) Fail(std::strerror(errno));
      interrupt_.Check();
      if (n < 0) continue;
      if (n == 0) break;
      total += static_cast<std::size_t>(n);
      if (total > kMaxFrameLogBytes) Fail(TooLarge());
      std::string_view data(chunk.data(), static_cast<std::size_t>(n));
      while (!data.empty()) {
        const std::size_t end = data.find('\n');
        // Without a line end in the chunk, end is npos and the minimum is all that is left. The
        // length is tested before anything is appended, so pending stays within the line limit.
        const std::size_t length = pending.size() + std::min(end, data.size());
        if (length > kMaxFrameLogLineBytes) {
          FailLine(number_ + 1, "is longer than " + std::to_string(kMaxFrameLogLineBytes >> 10) +
                                    " KiB, more than any line of a frame log");
        }
        if (end == std::string_view::npos) {
          pending.append(data);
          break;
        }
        // A line that lies within one chunk is passed on without a copy; only one that crosses
        // chunks is put together in pending.
        if (pending.empty()) {
          Take(data.substr(0, end));
        } else {
          pending.append(data.substr(0, end));
          Take(pending);
          pending.clear();
        }
        data.remove_prefix(end + 1);
      }
    }
    // Take has cleared each finished line, so anything left here lacked its '\n'. It was never
    // counted, hence number_ + 1.
    if (!pending.empty()) {
      FailLine(number_ + 1, "has no line end: the log was cut short in the middle of a line");
    }
  }

  // One whole line, without its end.
  void Take(std::string_view line) {
    // Comments and the header are counted too, so the number in a message is the line's place in
    // the file.
    const std::size_t number = ++number_;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // As a signed char, a byte from 0x80 up would be negative and be taken for a control
      // character; such bytes pass here.
      const auto c = static_cast<unsigned char>(line[i]);
      if (c >= 0x20 && c != 0x7f) continue;
      // Only a carriage return at the very end points to changed line ends; one elsewhere is
      // reported as \x0d below.
      if (c == '\r' && i + 1 == line.size()) {
        FailLine(number, "ends in a carriage return: its line ends were changed (CRLF)");
      }
      if (c == 0) FailLine(number, "holds a NUL byte; a frame log is text");
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      FailLine(number, std::string("holds the control character ") + escape);
    }
    if (line.substr(0, kHeader.size()) == kHeader) {
      if (number != 1) FailLine(number, "is a second header line: two logs joined?");
      log_.HasHeader = true;
      Header(line.substr(kHeader.size()));
    } else if (line.empty() || line[0] != '#') {  // '#' begins a comment
      Refresh(number, line);
    }
  }

  // "--seed N", then "--keys SCRIPT", "--from SCENE", "--to SCENE" as far as given.
  void Header(std::string_view options) {
    std::istringstream words{std::string(options)};
    std::string name, value;
    std::vector<std::string> named;
    while (words >> name) {
      // Tested before a value is read, since this option has none.
      if (name == "--loop") {
        Fail("it is the log of a --loop run, which never ends; check the log of one round");
      }
      if (!(words >> value)) Fail("its header line ends after " + OneLine(name));
      // Null stands for both --seed and an unknown name; the next test separates them.
      std::optional<std::string>* text = name == "--keys"   ? &log_.Keys
                                         : name == "--from" ? &log_.From
                                         : name == "--to"   ? &log_.To
                                                            : nullptr;
      if (text == nullptr && name != "--seed") {
        Fail("its header names an option this program does not replay: " + OneLine(name));
      }
      // An option already set means a repeat, which is refused so that neither value silently
      // wins.
      if ((text != nullptr && *text) || (text == nullptr && log_.Seed)) {
        Fail("its header names " + name + " twice");
      }
      if (text != nullptr) {
        *text = value;
        continue;
      }
      std::uint32_t seed = 0;
      // The value must fit 32 bits: 4294967295 is accepted, 4294967296 is not.
      if (!ParseWhole(value, seed)) Fail("its header names a bad seed " + OneLine(value));
      log_.Seed = seed;
    }
  }

  // "INDEX MS SCREEN PALETTE", and " dropped" after them for a refresh the display dropped.
  void Refresh(std::size_t number, std::string_view line) {
    if (line.empty()) FailLine(number, "is empty");
    // Does not return, as FailLine throws, so the parsing below can go on as if each check had
    // passed. The quote is cut to kQuotedBytes to keep the message short.
    const auto bad = [&](const std::string& why) {
      FailLine(number,
               "is not a frame log line (" + Quoted(line.substr(0, kQuotedBytes)) + "): " + why);
    };
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() < 4 || f.size() > 5) {
      bad("a refresh line has four fields (its number, its time in ms, the hashes of screen and "
          "palette), then \"dropped\" if the display dropped it");
    }
    LoggedRefresh r;
    if (!ParseWhole(f[0], r.Index)) bad("its number " + Quoted(f[0]) + " is not a whole number");
    if (!ParseTime(f[1], r.TimeUs)) {
      bad("its time " + Quoted(f[1]) + " is not milliseconds with three decimals");
    }
    if (!ParseHash(f[2], r.Screen)) {
      bad("its screen hash " + Quoted(f[2]) + " is not 16 lowercase hexadecimal digits");
    }
    if (!ParseHash(f[3], r.Palette)) {
      bad("its palette hash " + Quoted(f[3]) + " is not 16 lowercase hexadecimal digits");
    }
    if (f.size() == 5 && f[4] != "dropped") {
      bad("it ends in " + Quoted(f[4]) + " where only \"dropped\" may follow the hashes");
    }
    // Set before the line is written back, since LoggedLine passes it on. In that comparison a
    // number such as "007", read as 7, no longer matches its text.
    r.Dropped = f.size() == 5;
    // Leading zeros and the like: a line that reads back to a value but was not written so.
    if (const std::string written = LoggedLine(r); written != line) {
      bad("the frame log writes it as " + Quoted(written));
    }
    // The first refresh may have any number, but it needs a picture of its own. After it, numbers
    // go up by exactly one and times strictly rise.
    if (log_.Refreshes.empty()) {
      if (r.Dropped) FailLine(number, "is a dropped refresh, but no picture comes before it");
    } else {
      const LoggedRefresh& before = log_.Refreshes.back();
      if (r.Index != before.Index + 1) {
        FailLine(number, "is refresh " + std::to_string(r.Index) + " after refresh " +
                             std::to_string(before.Index) +
                             ": a refresh is missing, or the lines are out of order");
      }
      if (r.TimeUs <= before.TimeUs) {
        FailLine(number, "has the time " + Milliseconds(r.TimeUs) +
                             " ms, no later than the refresh before it at " +
                             Milliseconds(before.TimeUs) + " ms");
      }
      // A dropped refresh leaves the display on the picture before it, so both hashes must repeat.
      if (r.Dropped && (r.Screen != before.Screen || r.Palette != before.Palette)) {
        FailLine(number, "is a dropped refresh, but not the picture of the refresh before it");
      }
    }
    log_.Refreshes.push_back(r);
  }

  // References, so the path and the interrupt must outlive the Reader; ReadFrameLogFile uses it
  // within a single expression.
  const std::string& path_;
  const Interrupt& interrupt_;
  FrameLogFile log_;
  std::size_t number_ = 0;  // of the last whole line
};

}  // namespace

std::string LoggedLine(const LoggedRefresh& refresh) {
  // The limit in ParseTime keeps this product within 64 bits for times read from a log.
  std::string line = FrameLogLine(refresh.Index, refresh.TimeUs * 1000, refresh.Screen,
                                  refresh.Palette, refresh.Dropped);
  line.pop_back();  // its line end
  return line;
}

FrameLogFile ReadFrameLogFile(const std::string& path, const Interrupt& interrupt) {
  return Reader(path, interrupt).Read();
}
