// The install rules, which the Debian package is made from: both programs, the manual
// page, the desktop entry and the icon where a desktop looks for them.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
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

TEST(Install, PutsBothProgramsTheManualTheDesktopEntryAndTheIconInPlace) {
  TempDir prefix("install");
  const RunResult install =
      RunBinary(FRANT_CMAKE, {"--install", FRANT_BUILD_DIR, "--prefix", prefix.Path().string()});
  ASSERT_EQ(install.Code, 0) << install.Out << install.Err;
  const fs::path& p = prefix.Path();

  for (const char* program : {"frant", "frant87"}) {
#ifdef FRANT_EMULATOR_RUN  // a cross build: the installed program runs through the emulator
    const RunResult version =
        RunBinary(FRANT_EMULATOR_RUN, {(p / "bin" / program).string(), "--version"});
#else
    const RunResult version = RunBinary((p / "bin" / program).string(), {"--version"});
#endif
    EXPECT_EQ(version.Code, 0) << program;
    EXPECT_EQ(version.Out.rfind(std::string(program) + " ", 0), 0u) << version.Out;
  }
  EXPECT_NE(Slurp(p / "share/man/man6/frant.6").find(".TH FRANT 6"), std::string::npos);
  EXPECT_EQ(Slurp(p / "share/man/man6/frant87.6"), ".so man6/frant.6\n");

  const std::string entry = Slurp(p / "share/applications/frant.desktop");
  for (const char* line : {"\nExec=frant\n", "\nIcon=frant\n", "\nType=Application\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line;
  }

  // Each size of the icon theme, the window's own among them, pixel for pixel.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const Rgba icon = ReadPng(p / "share/icons/hicolor" / name / "apps/frant.png");
    ASSERT_EQ(icon.W, size) << name;
    ASSERT_EQ(icon.H, size) << name;
    if (size == kIconSize) {
      EXPECT_TRUE(std::equal(icon.Pixels.begin(), icon.Pixels.end(), kIconRgba)) << name;
    }
  }
}

}  // namespace
