#pragma once
// Writes an icon, size x size pixels of 8-bit RGBA row by row, as a PNG file: through
// libpng natively (IconPng.cpp), through Node's zlib in the build for Node
// (IconPngNode.cpp), where no libpng is.

#include <cstdint>
#include <string>
#include <vector>

bool WriteIconPng(const std::string& path, const std::vector<std::uint8_t>& rgba, int size);
