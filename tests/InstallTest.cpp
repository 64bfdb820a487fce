// The install rules, which the Debian package is made from: both programs, the manual
// pages, the licence and the changelog, the desktop entry and the software centre's entry
// that names it, and the icon where a desktop looks for them.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunBinary.h"
#include "TempFiles.h"
#include "app/Icon.h"

namespace fs = std::filesystem;

namespace {

struct Rgba {
  int W = 0, H = 0;
  std::vector<std::uint8_t> Pixels;
};

Rgba ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgba out;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  image.format = PNG_FORMAT_RGBA;
  out.Pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr) == 0) return {};
  out.W = static_cast<int>(image.width);
  out.H = static_cast<int>(image.height);
  return out;
}

// A gzip file unpacked; empty if it cannot be read.
std::string Gunzip(const fs::path& path) {
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> in(gzopen(path.c_str(), "rb"), gzclose);
  if (!in) return {};
  std::string out;
  char buffer[4096];
  for (int n; (n = gzread(in.get(), buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  return out;
}

// The words of text from `from` on: to its end, or in a Debian control file to the end of
// the paragraph (an empty line), without the " ." that stands for an empty line in a field.
std::vector<std::string> WordsFrom(const std::string& text, const std::string& from,
                                   bool oneParagraph) {
  std::vector<std::string> words;
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return words;
  std::istringstream lines(text.substr(at));
  for (std::string line; std::getline(lines, line) && !(oneParagraph && line.empty());) {
    std::istringstream in(line);
    for (std::string w; in >> w;) {
      if (!(oneParagraph && w == ".")) words.push_back(w);
    }
  }
  return words;
}

std::string Match(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

// One install for every test of the suite.
class Install : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<TempDir>("install");
    const RunResult install = RunBinary(
        FRANT_CMAKE, {"--install", FRANT_BUILD_DIR, "--prefix", prefix_->Path().string()});
    installOk_ = install.Code == 0;
    installSays_ = install.Out + install.Err;
  }
  static void TearDownTestSuite() { prefix_.reset(); }
  void SetUp() override { ASSERT_TRUE(installOk_) << installSays_; }
  static const fs::path& P() { return prefix_->Path(); }

 private:
  static inline std::unique_ptr<TempDir> prefix_;
  static inline bool installOk_ = false;
  static inline std::string installSays_;
};

TEST_F(Install, PutsBothProgramsTheManualTheDesktopEntryAndTheIconInPlace) {
  const fs::path bin = P() / FRANT_INSTALL_BINDIR;
  for (const char* program : {"frant", "frant87"}) {
#ifdef FRANT_EMULATOR_RUN  // a cross build: the installed program runs through the emulator
    const RunResult version =
        RunBinary(FRANT_EMULATOR_RUN, {(bin / program).string(), "--version"});
#else
    const RunResult version = RunBinary((bin / program).string(), {"--version"});
#endif
    EXPECT_EQ(version.Code, 0) << program;
    EXPECT_EQ(version.Out.rfind(std::string(program) + " ", 0), 0u) << version.Out;
  }

  // The page as written, packed without a name or time so that two builds give the same
  // bytes (a gzip header's bytes 4 to 7 are its time); frant87's is a link to it.
  const fs::path man = P() / "share/man/man6";
  EXPECT_EQ(Gunzip(man / "frant.6.gz"), Slurp(fs::path(FRANT_SOURCE_DIR) / "docs/frant.6"));
  EXPECT_EQ(Slurp(man / "frant.6.gz").substr(3, 5), std::string("\0\0\0\0\0", 5))
      << "a name or a time in the gzip header";
  const fs::path link = man / "frant87.6.gz";
  EXPECT_EQ(fs::is_symlink(link) ? fs::read_symlink(link) : fs::path("not a link"), "frant.6.gz");

  // The program the desktop entry starts is the one installed.
  const fs::path applications = P() / "share/applications";
  ASSERT_TRUE(fs::is_directory(applications));
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(applications)) entries.push_back(e.path());
  ASSERT_EQ(entries.size(), 1u);
  const std::string entry = Slurp(entries[0]);
  for (const char* line : {"\nExec=frant\n", "\nIcon=frant\n", "\nType=Application\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line;
  }

  // Each size of the icon theme, the window's own among them, pixel for pixel.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const Rgba icon = ReadPng(P() / "share/icons/hicolor" / name / "apps/frant.png");
    ASSERT_EQ(icon.W, size) << name;
    ASSERT_EQ(icon.H, size) << name;
    if (size == kIconSize) {
      EXPECT_TRUE(std::equal(icon.Pixels.begin(), icon.Pixels.end(), kIconRgba)) << name;
    }
  }
}

TEST_F(Install, ShipsTheLicenceTheChangelogAndTheSoftwareCentreEntry) {
  const fs::path source = FRANT_SOURCE_DIR;
  const fs::path doc = P() / "share/doc/frant";
  // The package's copyright file grants what LICENSE grants, word for word.
  const std::string copyright = Slurp(doc / "copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/"
                            "copyright-format/1.0/\n",
                            0),
            0u);
  const std::vector<std::string> granted =
      WordsFrom(Slurp(source / "LICENSE"), "Permission is hereby granted", false);
  const std::vector<std::string> shipped =
      WordsFrom(copyright, "Permission is hereby granted", true);
  EXPECT_GT(granted.size(), 100u);
  EXPECT_EQ(shipped, granted);

  EXPECT_EQ(Gunzip(doc / "changelog.gz"), Slurp(source / "packaging/changelog"));

  // The software centre finds the desktop entry by the name its entry gives, and the
  // entry's file by its id.
  const fs::path metainfo = P() / "share/metainfo";
  ASSERT_TRUE(fs::is_directory(metainfo));
  std::vector<fs::path> infos;
  for (const auto& e : fs::directory_iterator(metainfo)) infos.push_back(e.path());
  ASSERT_EQ(infos.size(), 1u);
  const std::string info = Slurp(infos[0]);
  const std::string id = Match(info, "<id>([^<]+)</id>");
  EXPECT_EQ(infos[0].filename(), id + ".metainfo.xml");
  const std::string launchable = Match(info, "<launchable type=\"desktop-id\">([^<]+)<");
  EXPECT_EQ(launchable, id + ".desktop");
  EXPECT_TRUE(fs::is_regular_file(P() / "share/applications" / launchable)) << launchable;
}

}  // namespace
