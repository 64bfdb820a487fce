/*
 * Checks the built-in 8x16 bitmap font and the PSF font reader, from plain bytes in memory up to
 * files on disk. The built-in font is tested by asking which of a glyph's 16 rows have lit pixels.
 * For the reader, small builders assemble PSF1 and PSF2 files with a predictable glyph table,
 * other helpers pack, cut or corrupt those bytes, and tables of cases run the results through the
 * parser. A refusal is matched on its message text as well as on the failed flag, so a file turned
 * down for the wrong reason still fails the test. The last part checks that special files are
 * refused without blocking.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempFiles.h"
#include "platform/PsfFont.h"

namespace {

// First and last lit row of a glyph, counted from 0 and both inclusive. A blank glyph keeps -1 in
// both.
struct RowSpan {
  int First = -1;  // -1: no lit row
  int Last = -1;
};

// A glyph is 16 consecutive bytes, one per row, so code 65 starts at byte 1040. The code must lie
// in 0 to 255, which is why callers convert a char through unsigned char first.
RowSpan LitRows(const RomFontData& font, int code) {
  RowSpan span;
  for (int r = 0; r < 16; ++r) {
    if (font[code * 16 + r] == 0) continue;
    if (span.First < 0) span.First = r;
    span.Last = r;
  }
  return span;
}

TEST(BuiltinFont, OnlyPrintableNonSpaceCodesHaveGlyphs) {
  const RomFontData& font = BuiltinFont();
  for (int c = 0; c < 256; ++c) {
    // Codes 33 to 126 must be drawn; space, DEL, the control codes and everything from 128 up must
    // stay blank.
    const bool drawn = c > 32 && c < 127;
    EXPECT_EQ(LitRows(font, c).First >= 0, drawn) << "code " << c;
  }
}

TEST(BuiltinFont, RightmostColumnIsAlwaysEmpty) {
  const RomFontData& font = BuiltinFont();
  for (std::size_t i = 0; i < font.size(); ++i) {
    // Bit 0 is the rightmost pixel of a row. Keeping it clear leaves a gap between neighbouring
    // characters.
    EXPECT_EQ(font[i] & 0x01, 0) << "code " << i / 16 << " row " << i % 16;
  }
}

TEST(BuiltinFont, CapitalsLowercaseAndDescendersShareTheirRows) {
  struct Case {
    const char* Codes;
    RowSpan Want;
  };
  // Q, f, i, j and t appear in no group, so this test sets no rows for them.
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789", {2, 11}},  // capitals and digits
      {"acemnorsuvwxz", {5, 11}},                        // x-height
      {"bdhkl", {2, 11}},                                // ascenders reach the capitals
      {"gpqy", {5, 14}},                                 // descenders
  };
  for (const Case& c : cases) {
    for (const char* p = c.Codes; *p; ++p) {
      const RowSpan got = LitRows(BuiltinFont(), static_cast<unsigned char>(*p));
      EXPECT_EQ(got.First, c.Want.First) << *p;
      EXPECT_EQ(got.Last, c.Want.Last) << *p;
    }
  }
}

// The title's seven-segment art stacks '|' and '_' in lines 20 pixels apart.
TEST(BuiltinFont, BarAndUnderscoreFrameTheCell) {
  const RomFontData& font = BuiltinFont();
  EXPECT_EQ(LitRows(font, '|').First, 0);
  EXPECT_EQ(LitRows(font, '|').Last, 15);
  // No row above 14 may be lit. A blank glyph fails too, since its First is -1.
  EXPECT_GE(LitRows(font, '_').First, 14);
}

// Glyph table bytes that differ from glyph to glyph and row to row.
std::vector<std::uint8_t> Glyphs(std::size_t count, std::size_t bytesPerGlyph) {
  std::vector<std::uint8_t> bytes(count * bytesPerGlyph);
  // Byte i depends on i alone, so a 256-glyph table equals the start of a 512-glyph one, and one
  // expected table serves both. The values repeat every 256 bytes: at 16 bytes per glyph, glyph 16
  // looks like glyph 0.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// The mode byte and the real glyph count are set separately, so a header can promise more than the
// table holds: bit 0 of the mode asks for 512 glyphs. The height doubles as bytes per glyph, since
// rows are one byte wide.
std::vector<std::uint8_t> Psf1(std::uint8_t mode, std::uint8_t height, std::size_t glyphs) {
  std::vector<std::uint8_t> file = {0x36, 0x04, mode, height};
  const std::vector<std::uint8_t> table = Glyphs(glyphs, height);
  file.insert(file.end(), table.begin(), table.end());
  return file;
}

// The defaults describe a well-formed font of 256 glyphs at 8x16, so a case names just the fields
// it changes. Designated initializers must follow this declaration order.
struct Psf2Header {
  std::uint32_t HeaderSize = 32;
  std::uint32_t Length = 256;
  std::uint32_t CharSize = 16;
  std::uint32_t Height = 16;
  std::uint32_t Width = 8;
};

// A PSF2 file whose glyph table holds `glyphs` glyphs, whatever the header claims.
std::vector<std::uint8_t> Psf2(const Psf2Header& h, std::size_t glyphs) {
  std::vector<std::uint8_t> file = {0x72, 0xb5, 0x4a, 0x86};
  for (std::uint32_t word : {0u, h.HeaderSize, 0u, h.Length, h.CharSize, h.Height, h.Width}) {
    // Words are stored low byte first: 256 becomes 00 01 00 00. Magic and seven words make 32
    // bytes.
    for (int shift = 0; shift < 32; shift += 8) file.push_back((word >> shift) & 0xff);
  }
  // A header size of 40 adds 8 filler bytes, which the parser has to skip to find the glyphs. A
  // size below 32 is written as claimed, but the header itself is not shortened.
  if (h.HeaderSize > file.size()) file.resize(h.HeaderSize, 0xee);
  const std::vector<std::uint8_t> table = Glyphs(glyphs, h.CharSize);
  file.insert(file.end(), table.begin(), table.end());
  return file;
}

// Overwrites four bytes in a copy of the file; at + 3 must lie inside it. Offset 8 holds the PSF2
// header size. Patching it afterwards avoids the padding Psf2 would add, so the claimed size
// really does exceed the file.
std::vector<std::uint8_t> WithWord(std::vector<std::uint8_t> file, std::size_t at,
                                   std::uint32_t word) {
  for (int i = 0; i < 4; ++i) file[at + i] = (word >> (8 * i)) & 0xff;
  return file;
}

FontLoadResult Parse(const std::vector<std::uint8_t>& file) {
  return ParsePsfFont(file.data(), file.size());
}

TEST(PsfFont, GoodFontsGiveTheirFirst256Glyphs) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> File;
    std::size_t Glyphs;  // how many the font holds
  };
  std::vector<std::uint8_t> withUnicodeTable = Psf2({}, 256);
  withUnicodeTable.insert(withUnicodeTable.end(), {0x41, 0xff, 0x42, 0xff});
  const Case cases[] = {
      {"PSF1 of 256", Psf1(0x00, 16, 256), 256},
      {"PSF1 of 512", Psf1(0x03, 16, 512), 512},
      {"PSF2 of 256", Psf2({}, 256), 256},
      {"PSF2 with a unicode table", withUnicodeTable, 256},
      {"PSF2 with a longer header", Psf2({.HeaderSize = 40, .Length = 300}, 300), 300},
      {"PSF2 of 100", Psf2({.Length = 100}, 100), 100},
  };
  const std::vector<std::uint8_t> want = Glyphs(256, 16);
  for (const Case& c : cases) {
    const FontLoadResult got = Parse(c.File);
    ASSERT_TRUE(got.Ok) << c.Name << ": " << got.Error;
    for (std::size_t i = 0; i < got.Font.size(); ++i) {
      // Codes the font lacks must come out blank: with 100 glyphs, bytes from 1600 on are expected
      // to be 0.
      const std::uint8_t expected = i < c.Glyphs * 16 ? want[i] : 0;
      ASSERT_EQ(got.Font[i], expected) << c.Name << ", byte " << i;
    }
  }
}

TEST(PsfFont, BadFontsAreRefusedWithOneLine) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> File;
    const char* Reason;  // part of the message
  };
  const std::vector<std::uint8_t> full2 = Psf2({}, 256);
  // The numbers follow from 16 bytes per glyph: 255 glyphs give 4080 bytes of the 4096 needed, and
  // a cut at 1032 leaves 1000 after the 32-byte header. A length of 0x10000000 times 16 is 2 to
  // the power 32, which would wrap to 0 in 32-bit arithmetic and make the table seem to fit.
  const Case cases[] = {
      {"empty", {}, "magic"},
      {"wrong magic", {0x37, 0x04, 0x00, 0x10, 0x00}, "magic"},
      {"PSF1 truncated header", {0x36, 0x04, 0x00}, "truncated PSF1 header"},
      {"PSF1 truncated glyphs", Psf1(0x00, 16, 255), "needs 4096 bytes, 4080 present"},
      {"PSF1 of 512 with 256", Psf1(0x01, 16, 256), "needs 8192 bytes"},
      {"PSF1 8x14", Psf1(0x00, 14, 256), "8x14"},
      {"PSF2 truncated header", {full2.begin(), full2.begin() + 20}, "truncated PSF2 header"},
      {"PSF2 truncated glyphs", {full2.begin(), full2.begin() + 1032}, "needs 4096 bytes, 1000"},
      {"PSF2 8x14", Psf2({.CharSize = 14, .Height = 14}, 256), "8x14"},
      {"PSF2 width 9", Psf2({.CharSize = 32, .Width = 9}, 256), "9x16"},
      {"PSF2 16 rows of 2 bytes", Psf2({.CharSize = 32}, 256), "32 bytes"},
      {"PSF2 length wraps 32 bits", Psf2({.Length = 0x10000000}, 256), "truncated PSF2 file"},
      {"PSF2 largest length", Psf2({.Length = 0xffffffff}, 256), "truncated PSF2 file"},
      {"PSF2 no glyphs", Psf2({.Length = 0}, 0), "no glyphs"},
      {"PSF2 header beyond file", WithWord(full2, 8, 100000), "header size 100000"},
      {"PSF2 header too short", Psf2({.HeaderSize = 16}, 256), "header size 16"},
  };
  for (const Case& c : cases) {
    const FontLoadResult got = Parse(c.File);
    EXPECT_FALSE(got.Ok) << c.Name;
    EXPECT_NE(got.Error.find(c.Reason), std::string::npos) << c.Name << ": " << got.Error;
    EXPECT_EQ(got.Error.find('\n'), std::string::npos) << c.Name;
  }
}

std::vector<std::uint8_t> Gzip(const std::vector<std::uint8_t>& bytes) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // wrapper.
  EXPECT_EQ(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  // The bound is asked for after the init call because it depends on the chosen settings. With
  // that much room, a single deflate call with Z_FINISH can complete the stream; the buffer is
  // then trimmed to the bytes written.
  std::vector<std::uint8_t> out(deflateBound(&z, bytes.size()));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Drops bytes from the end; drop must not exceed the size, or the subtraction wraps.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// Inverts one byte counted from the end, where 1 is the last. A gzip file ends in a 4-byte
// checksum and a 4-byte length, so 6 hits the checksum and 2 the length.
std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> bytes, std::size_t fromEnd) {
  bytes[bytes.size() - fromEnd] ^= 0xff;
  return bytes;
}

// A PSF2 file of exactly `size` bytes: 256 glyphs and a unicode table to fill it.
std::vector<std::uint8_t> Psf2OfSize(std::size_t size) {
  // The size must be at least 4128, the header plus 256 glyphs, or the resize would cut into the
  // glyph table.
  std::vector<std::uint8_t> file = Psf2({}, 256);
  file.resize(size, 0xff);
  return file;
}

TEST(PsfFont, LoadPrefixesThePathToEveryError) {
  TempDir temp("font_load");
  const std::string dir = temp.Path().string() + "/";
  const auto write = [&dir](const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  };
  const std::string good = write("good.psf", Psf1(0x00, 16, 256));
  EXPECT_TRUE(LoadPsfFont(good).Ok);

  const std::string missing = dir + "missing.psf";
  EXPECT_EQ(LoadPsfFont(missing).Error, missing + ": " + std::strerror(ENOENT));

  const std::string bad = write("bad.psf", Psf1(0x00, 14, 256));
  // Searching backwards from position 0 can match just at the start, so this tests for a prefix.
  EXPECT_EQ(LoadPsfFont(bad).Error.rfind(bad + ": glyphs are 8x14", 0), 0u);

  std::vector<std::uint8_t> huge = Psf1(0x00, 16, 256);
  // The first 4100 bytes remain a valid font, so the size alone must cause the refusal: one byte
  // over 1 MiB.
  huge.resize((1 << 20) + 1);
  const std::string big = write("big.psf", huge);
  EXPECT_EQ(LoadPsfFont(big).Error, big + ": larger than 1 MiB; not a console font");

  EXPECT_FALSE(LoadPsfFont(dir).Ok);  // a directory cannot be read

  // As Debian ships its console fonts.
  const std::string packed = write("good.psf.gz", Gzip(Psf2({}, 256)));
  const FontLoadResult unpacked = LoadPsfFont(packed);
  ASSERT_TRUE(unpacked.Ok) << unpacked.Error;
  EXPECT_EQ(unpacked.Font, Parse(Psf2({}, 256)).Font);
}

TEST(PsfFont, GzipFontsUnpackToTheSameGlyphsAndMeetTheSameChecks) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> File;
    const char* Reason;  // null: accepted, with the glyphs of `Same`
    std::vector<std::uint8_t> Same;
  };
  const std::vector<std::uint8_t> psf1 = Psf1(0x02, 16, 256), psf2 = Psf2({.Length = 512}, 512);
  const std::vector<std::uint8_t> packed = Gzip(psf2);
  // Faults inside the font are made before packing, so the gzip stream is intact and the font
  // checks must catch them. Faults in the gzip data are made after packing. Cutting 4 bytes
  // removes the length field but leaves the checksum; keeping 5 bytes ends inside the 10-byte gzip
  // header.
  const Case cases[] = {
      {"PSF1", Gzip(psf1), nullptr, psf1},
      {"PSF2 of 512", packed, nullptr, psf2},
      {"exactly 1 MiB unpacked", Gzip(Psf2OfSize(1 << 20)), nullptr, Psf2OfSize(1 << 20)},
      {"trailing bytes after the member",
       [&] {
         std::vector<std::uint8_t> f = packed;
         f.insert(f.end(), {0, 0, 0, 0});
         return f;
       }(),
       nullptr, psf2},
      {"PSF1 8x14", Gzip(Psf1(0x00, 14, 256)), "glyphs are 8x14", {}},
      {"PSF2 truncated glyphs", Gzip(Cut(psf2, 100)), "truncated PSF2 file", {}},
      {"not a font", Gzip({'h', 'e', 'l', 'l', 'o'}), "gzip data that is not a PSF1 or PSF2", {}},
      {"empty inside", Gzip({}), "not a PSF1 or PSF2", {}},
      {"packed twice", Gzip(packed), "twice packed", {}},
      {"a bomb", Gzip(Psf2OfSize(16 << 20)), "unpacks to more than 1 MiB", {}},
      {"one byte over", Gzip(Psf2OfSize((1 << 20) + 1)), "unpacks to more than 1 MiB", {}},
      {"cut in the trailer", Cut(packed, 4), "truncated gzip data", {}},
      {"cut in the data", Cut(packed, packed.size() / 2), "truncated gzip data", {}},
      {"cut in the header", Cut(packed, packed.size() - 5), "truncated gzip data", {}},
      {"magic alone", {0x1f, 0x8b}, "truncated gzip data", {}},
      {"bad checksum", Flipped(packed, 6), "bad gzip data: incorrect data check", {}},
      {"bad length", Flipped(packed, 2), "bad gzip data: incorrect length check", {}},
      {"bad method", {0x1f, 0x8b, 0x07, 0, 0, 0, 0, 0, 0, 3}, "bad gzip data", {}},
  };
  for (const Case& c : cases) {
    const FontLoadResult got = Parse(c.File);
    if (c.Reason == nullptr) {
      ASSERT_TRUE(got.Ok) << c.Name << ": " << got.Error;
      // The packed font must give the same result as its unpacked bytes parsed directly.
      EXPECT_EQ(got.Font, Parse(c.Same).Font) << c.Name;
      continue;
    }
    EXPECT_FALSE(got.Ok) << c.Name;
    EXPECT_NE(got.Error.find(c.Reason), std::string::npos) << c.Name << ": " << got.Error;
    EXPECT_EQ(got.Error.find('\n'), std::string::npos) << c.Name;
  }
}

// Guards the call with a writer: if the loader opens the FIFO and waits for one, the
// writer comes after a while and the call ends with some other error instead of hanging.
class FifoWriterWatchdog {
 public:
  explicit FifoWriterWatchdog(std::string path)
      : path_(std::move(path)), thread_([this] { Watch(); }) {}
  ~FifoWriterWatchdog() {
    {
      // The flag changes under the mutex, so the thread cannot miss the wake-up between testing
      // done_ and starting to wait. Joining before the members are destroyed keeps the thread from
      // using them afterwards.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      // A wake-up without a timeout just goes back to test done_. After each timeout the open is
      // tried again, until the destructor ends the loop.
      if (wake_.wait_for(lock, std::chrono::seconds(2)) == std::cv_status::timeout) {
        const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO with no reader
        // Closing at once leaves the FIFO without a writer, so a reader that was let in sees end
        // of file.
        if (fd >= 0) close(fd);
      }
    }
  }

  std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  // Must stay the last member: members are initialized in declaration order, and the thread starts
  // using the path, mutex, condition and flag as soon as it exists.
  std::thread thread_;
};

// A FIFO as --font once hung with no output; other files that are no plain file neither.
TEST(PsfFont, OnlyARegularFileIsRead) {
  TempDir temp("font_kinds");
  const std::string fifo = (temp.Path() / "font.psf").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  FontLoadResult got;
  {
    // The inner block stops the watchdog thread as soon as the load returns; the result is
    // declared outside to outlive it.
    const FifoWriterWatchdog watchdog(fifo);
    got = LoadPsfFont(fifo);
  }
  // The exact text matters: a loader released by the watchdog's writer would also fail, but with
  // another message.
  EXPECT_EQ(got.Error, fifo + ": not a regular file (a FIFO)");
  EXPECT_EQ(LoadPsfFont("/dev/null").Error, "/dev/null: not a regular file (a character device)");
  EXPECT_EQ(LoadPsfFont(temp.Path().string()).Error,
            temp.Path().string() + ": not a regular file (a directory)");
}

}  // namespace
