/*
 * Hands the pixels to libpng's simplified write call, where a row stride of 0 means rows packed
 * without gaps.
 */
#include "IconPng.h"

#include <png.h>

bool WriteIconPng(const std::string& path, const std::vector<std::uint8_t>& rgba, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}
