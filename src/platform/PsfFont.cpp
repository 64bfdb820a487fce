#include "platform/PsfFont.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/FileKind.h"
#include "core/OneLine.h"

namespace {

constexpr std::size_t kRowsPerGlyph = 16;
constexpr std::size_t kGlyphCount = 256;
constexpr std::size_t kPsf1HeaderSize = 4;
constexpr std::size_t kPsf2HeaderSize = 32;
// Console fonts are a few kilobytes; anything this big, packed or unpacked, is not one.
constexpr std::size_t kMaxFileSize = 1 << 20;

FontLoadResult Refuse(std::string why) {
  FontLoadResult result;
  result.Error = std::move(why);
  return result;
}

std::string WrongSize(std::uint64_t width, std::uint64_t height) {
  return "glyphs are " + std::to_string(width) + "x" + std::to_string(height) +
         "; frant needs 8x16 fonts";
}

std::string Truncated(const char* format, std::uint64_t needed, std::uint64_t present) {
  return std::string("truncated ") + format + " file: glyph table needs " + std::to_string(needed) +
         " bytes, " + std::to_string(present) + " present";
}

// Takes the first 256 glyphs; a font with fewer leaves the rest blank.
FontLoadResult Accept(const std::uint8_t* glyphs, std::size_t count) {
  FontLoadResult result;
  result.Ok = true;
  std::memcpy(result.Font.data(), glyphs, std::min(count, kGlyphCount) * kRowsPerGlyph);
  return result;
}

std::uint32_t ReadLe32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// PSF1: magic, mode, bytes per glyph; glyphs are always 8 wide and one byte a row.
FontLoadResult ParsePsf1(const std::uint8_t* data, std::size_t size) {
  if (size < kPsf1HeaderSize) return Refuse("truncated PSF1 header");
  const std::uint8_t mode = data[2];
  const std::size_t height = data[3];
  if (height != kRowsPerGlyph) return Refuse(WrongSize(8, height));
  const std::size_t count = (mode & 0x01) ? 512 : 256;
  const std::size_t present = size - kPsf1HeaderSize;
  if (present < count * height) return Refuse(Truncated("PSF1", count * height, present));
  return Accept(data + kPsf1HeaderSize, count);
}

// PSF2: magic, then version, header size, flags, glyph count, bytes per glyph, height and width,
// each a little-endian 32-bit word.
FontLoadResult ParsePsf2(const std::uint8_t* data, std::size_t size) {
  if (size < kPsf2HeaderSize) {
    return Refuse("truncated PSF2 header: " + std::to_string(size) + " of 32 bytes present");
  }
  const std::uint32_t headerSize = ReadLe32(data + 8);
  const std::uint32_t count = ReadLe32(data + 16);
  const std::uint32_t glyphSize = ReadLe32(data + 20);
  const std::uint32_t height = ReadLe32(data + 24);
  const std::uint32_t width = ReadLe32(data + 28);
  if (headerSize < kPsf2HeaderSize || headerSize > size) {
    return Refuse("bad PSF2 header size " + std::to_string(headerSize) + " in a file of " +
                  std::to_string(size) + " bytes");
  }
  if (width != 8 || height != kRowsPerGlyph) return Refuse(WrongSize(width, height));
  if (glyphSize != kRowsPerGlyph) {
    return Refuse("8x16 glyphs of " + std::to_string(glyphSize) + " bytes; 16 expected");
  }
  if (count == 0) return Refuse("the PSF2 font has no glyphs");
  // 64-bit arithmetic: a 32-bit count times 16 cannot overflow it.
  const std::uint64_t needed = std::uint64_t{count} * glyphSize;
  const std::uint64_t present = size - headerSize;
  if (needed > present) return Refuse(Truncated("PSF2", needed, present));
  return Accept(data + headerSize, count);
}

FontLoadResult ParseUnpacked(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
  static constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xb5, 0x4a, 0x86};
  if (size >= 2 && std::memcmp(data, kPsf1Magic, 2) == 0) return ParsePsf1(data, size);
  if (size >= 4 && std::memcmp(data, kPsf2Magic, 4) == 0) return ParsePsf2(data, size);
  return Refuse("not a PSF1 or PSF2 font (no PSF magic number)");
}

bool IsGzip(const std::uint8_t* data, std::size_t size) {
  return size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
}

// The first gzip member, unpacked into at most kMaxFileSize bytes; what follows it is
// ignored. Empty with `error` set when the data is bad, cut short or too big.
std::vector<std::uint8_t> Gunzip(const std::uint8_t* data, std::size_t size, std::string& error) {
  if (size > UINT_MAX) {
    error = "larger than 1 MiB; not a console font";
    return {};
  }
  // One byte more than allowed tells an oversized font from one of exactly the limit.
  std::vector<std::uint8_t> out(kMaxFileSize + 1);
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {  // 16: a gzip header, not zlib's
    error = "cannot unpack gzip data: out of memory";
    return {};
  }
  z.next_in = const_cast<Bytef*>(data);  // zlib's interface lacks const; it only reads
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  const std::string message = z.msg != nullptr ? z.msg : "";
  const std::size_t unpacked = z.total_out;
  inflateEnd(&z);
  if (status == Z_STREAM_END && unpacked <= kMaxFileSize) {
    out.resize(unpacked);
    return out;
  }
  if (unpacked > kMaxFileSize) {
    error = "unpacks to more than 1 MiB; not a console font";
  } else if (status == Z_BUF_ERROR || status == Z_OK) {
    error = "truncated gzip data";
  } else if (status == Z_MEM_ERROR) {
    error = "cannot unpack gzip data: out of memory";
  } else {
    error = "bad gzip data" + (message.empty() ? std::string() : ": " + message);
  }
  return {};
}

struct Closer {
  explicit Closer(int fd) : Fd(fd) {}
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  ~Closer() { close(Fd); }
  int Fd;
};

std::string NotRegular(mode_t mode) {
  return std::string("not a regular file (") + FileKind(mode) + ")";
}

}  // namespace

FontLoadResult ParsePsfFont(const std::uint8_t* data, std::size_t size) {
  if (!IsGzip(data, size)) return ParseUnpacked(data, size);
  std::string error;
  const std::vector<std::uint8_t> unpacked = Gunzip(data, size, error);
  if (!error.empty()) return Refuse(error);
  // Unpacked once only: gzip inside gzip is no console font.
  FontLoadResult result = ParseUnpacked(unpacked.data(), unpacked.size());
  if (!result.Ok && IsGzip(unpacked.data(), unpacked.size())) {
    result.Error = "gzip data twice packed; not a console font";
  } else if (!result.Ok && result.Error.find("no PSF magic") != std::string::npos) {
    result.Error = "gzip data that is " + result.Error;
  }
  return result;
}

FontLoadResult LoadPsfFont(const std::string& path) {
  const std::string shown = OneLine(path);
  const auto fail = [&shown](const std::string& why) { return Refuse(shown + ": " + why); };
  // Only a plain file is read: opening a FIFO would wait for a writer for ever, and a
  // device could give without end. Checked before the open and again on what was opened.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(NotRegular(st.st_mode));
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  const Closer closer{fd};
  if (fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(NotRegular(st.st_mode));
  // One byte more than allowed tells an oversized file from one of exactly the limit.
  std::vector<std::uint8_t> data(kMaxFileSize + 1);
  std::size_t size = 0;
  while (size < data.size()) {
    const ssize_t n = read(fd, data.data() + size, data.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (size > kMaxFileSize) return fail("larger than 1 MiB; not a console font");
  FontLoadResult result = ParsePsfFont(data.data(), size);
  if (!result.Ok) result.Error = shown + ": " + result.Error;
  return result;
}
