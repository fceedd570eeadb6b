// A minimal PNG writer (8-bit RGBA, stored deflate blocks): no compression library needed.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace zorvan::tools {

// Writes width x height pixels 0xAARRGGBB to path; false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, std::span<const std::uint32_t> argb);

}  // namespace zorvan::tools
