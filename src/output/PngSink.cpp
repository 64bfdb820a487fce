#include "output/PngSink.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// What a libpng run leaves behind when it fails.
struct PngJob {
  std::FILE* File = nullptr;
  int Errno = 0;           // set when a system call failed
  char Message[160] = {};  // libpng's own complaint otherwise
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->Message, sizeof job->Message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void WriteBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, n, job->File) != n) {
    job->Errno = errno;
    png_error(png, "write failed");
  }
}

void FlushBytes(png_structp png) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (std::fflush(job->File) != 0) {
    job->Errno = errno;
    png_error(png, "flush failed");
  }
}

// libpng leaves this function by longjmp: nothing with a destructor may live in it.
bool EncodePng(PngJob& job, const std::uint8_t* pixels, const png_color* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(job.Message, sizeof job.Message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &job, WriteBytes, FlushBytes);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  // Row filters do not help colour indices; skipping them makes every frame cheaper.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < kScreenHeight; ++y) png_write_row(png, pixels + y * kScreenWidth);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// As EncodePng: no destructors here.
bool DecodePng(PngJob& job, std::uint8_t* pixels, std::uint8_t* palette) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(job.Message, sizeof job.Message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, job.File);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
  if (width != kScreenWidth || height != kScreenHeight || depth != 8 ||
      type != PNG_COLOR_TYPE_PALETTE || interlace != PNG_INTERLACE_NONE) {
    png_error(png, "not a 320 x 200 8-bit paletted PNG");
  }
  png_colorp entries = nullptr;
  int count = 0;
  if (!png_get_PLTE(png, info, &entries, &count) || count > 256) png_error(png, "bad palette");
  for (int i = 0; i < count; ++i) {
    palette[3 * i] = entries[i].red;
    palette[3 * i + 1] = entries[i].green;
    palette[3 * i + 2] = entries[i].blue;
  }
  for (int y = 0; y < kScreenHeight; ++y) png_read_row(png, pixels + y * kScreenWidth, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::string Reason(const PngJob& job) {
  if (job.Errno != 0) return std::strerror(job.Errno);
  return std::string("libpng: ") + job.Message;
}

}  // namespace

void WritePalettedPng(const std::string& path, const Surface& screen, const Dac& dac) {
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = ExpandDacComponent(dac.Rgb[3 * i]);
    palette[i].green = ExpandDacComponent(dac.Rgb[3 * i + 1]);
    palette[i].blue = ExpandDacComponent(dac.Rgb[3 * i + 2]);
  }
  const std::string temp = path + ".tmp";
  PngJob job;
  job.File = std::fopen(temp.c_str(), "wb");
  bool ok = job.File != nullptr;
  if (!ok) job.Errno = errno;
  if (ok) ok = EncodePng(job, screen.Pixels.data(), palette);
  if (job.File && std::fclose(job.File) != 0 && ok) {
    job.Errno = errno;
    ok = false;
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    job.Errno = errno;
    ok = false;
  }
  if (!ok) {
    if (job.File) std::remove(temp.c_str());
    throw std::runtime_error("cannot write PNG " + path + ": " + Reason(job));
  }
}

PalettedPng ReadPalettedPng(const std::string& path) {
  PalettedPng image;
  PngJob job;
  job.File = std::fopen(path.c_str(), "rb");
  bool ok = job.File != nullptr;
  if (!ok) job.Errno = errno;
  if (ok) ok = DecodePng(job, image.Indices.Pixels.data(), image.Palette.data());
  if (job.File) std::fclose(job.File);
  if (!ok) throw std::runtime_error("cannot read PNG " + path + ": " + Reason(job));
  return image;
}

PngSink::PngSink(std::string dir) : dir_(dir.empty() ? std::string(".") : std::move(dir)) {
  if (mkdir(dir_.c_str(), 0777) == 0) return;
  int error = errno;
  struct stat st {};
  if (error == EEXIST) {
    if (stat(dir_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    error = ENOTDIR;
  }
  throw std::runtime_error("cannot create frame directory " + dir_ + ": " + std::strerror(error));
}

std::string PngSink::FramePath(std::uint64_t index) const {
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(index));
  return dir_ + (dir_.back() == '/' ? "" : "/") + name;
}

void PngSink::Refresh(std::uint64_t index, std::int64_t, const Surface& screen, const Dac& dac) {
  WritePalettedPng(FramePath(index), screen, dac);
}
