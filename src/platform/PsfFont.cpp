#include "platform/PsfFont.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/OneLine.h"

namespace {

constexpr std::size_t kRowsPerGlyph = 16;
constexpr std::size_t kGlyphCount = 256;
constexpr std::size_t kPsf1HeaderSize = 4;
constexpr std::size_t kPsf2HeaderSize = 32;
// Console fonts are a few kilobytes; anything this big is not one.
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

}  // namespace

FontLoadResult ParsePsfFont(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
  static constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xb5, 0x4a, 0x86};
  if (size >= 2 && std::memcmp(data, kPsf1Magic, 2) == 0) return ParsePsf1(data, size);
  if (size >= 4 && std::memcmp(data, kPsf2Magic, 4) == 0) return ParsePsf2(data, size);
  return Refuse("not a PSF1 or PSF2 font (no PSF magic number)");
}

FontLoadResult LoadPsfFont(const std::string& path) {
  const std::string shown = OneLine(path);
  const auto fail = [&shown](const std::string& why) { return Refuse(shown + ": " + why); };
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return fail(std::strerror(errno));
  // One byte more than allowed tells an oversized file from one of exactly the limit.
  std::vector<std::uint8_t> data(kMaxFileSize + 1);
  const std::size_t size = std::fread(data.data(), 1, data.size(), file.get());
  if (std::ferror(file.get())) return fail(std::strerror(errno));
  if (size > kMaxFileSize) return fail("larger than 1 MiB; not a console font");
  FontLoadResult result = ParsePsfFont(data.data(), size);
  if (!result.Ok) result.Error = shown + ": " + result.Error;
  return result;
}
