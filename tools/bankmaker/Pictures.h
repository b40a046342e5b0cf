#pragma once
// Small generated pictures for the sample content: question pictures (PNG) and head photos (JPEG).
#include <cstdint>
#include <string>
#include <vector>

namespace bankmaker {

// An RGB picture of the given size in pixels: bands of colour derived from seed, so that two
// pictures of different seeds differ and the same seed always gives the same bytes.
std::string makePng(int width, int height, std::uint32_t seed);
// A PNG of 8-bit RGB pixels, row after row (width * height * 3 bytes).
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb);
std::string makeJpeg(int width, int height, std::uint32_t seed);

}  // namespace bankmaker
