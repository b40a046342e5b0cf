/*
 * Makes deterministic test pictures. pixels fills an RGB buffer from a seed. encodePng wraps such
 * a buffer in a minimal PNG compressed with zlib: one IHDR, one IDAT and an IEND chunk, each
 * closed by its CRC-32. makeJpeg feeds the same buffer row by row to libjpeg, which writes into
 * memory.
 */
#include "tools/bankmaker/Pictures.h"

#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace bankmaker {

namespace {

// Three bytes of the scrambled seed give a base colour. On top of it, 16-pixel squares alternate a
// +60 step in red and green, red rises by up to 64 across the width and blue by up to 64 down the
// height, all wrapping modulo 256.
std::vector<unsigned char> pixels(int width, int height, std::uint32_t seed) {
    std::vector<unsigned char> px(static_cast<size_t>(width) * height * 3);
    std::uint32_t s = seed * 2654435761u + 1;
    unsigned char base[3] = {static_cast<unsigned char>(s >> 8), static_cast<unsigned char>(s >> 16),
                             static_cast<unsigned char>(s >> 24)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &px[(static_cast<size_t>(y) * width + x) * 3];
            int band = (x / 16 + y / 16) % 2;
            // With width 64, x = 20 and y = 3, band = (1 + 0) % 2 = 1, so red is base + 60 + 20;
            // the width guard only keeps the division defined.
            p[0] = static_cast<unsigned char>(base[0] + band * 60 + x * 64 / (width ? width : 1));
            p[1] = static_cast<unsigned char>(base[1] + band * 60);
            p[2] = static_cast<unsigned char>(base[2] + y * 64 / (height ? height : 1));
        }
    return px;
}

// Big-endian, the byte order PNG uses for its integers.
void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// A PNG chunk: the length counts the data only, and the trailing CRC-32 covers the type and the
// data together.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out,
          static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::string raw;
    // Each row adds one filter byte to its pixel bytes.
    raw.reserve(rgb.size() + height);
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        raw.append(reinterpret_cast<const char*>(&rgb[static_cast<size_t>(y) * width * 3]), static_cast<size_t>(width) * 3);
    }
    // compressBound is the largest size compress2 can produce, so the buffer always suffices;
    // packed is then cut to the length compress2 reports back in len.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(len, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    packed.resize(len);

    // The fixed eight-byte PNG signature.
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(width));
    put32(ihdr, static_cast<std::uint32_t>(height));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no filter set, no interlace
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", "");
    return out;
}

std::string makePng(int width, int height, std::uint32_t seed) { return encodePng(width, height, pixels(width, height, seed)); }

std::string makeJpeg(int width, int height, std::uint32_t seed) {
    auto px = pixels(width, height, seed);
    // libjpeg's standard error handler is installed before the compressor is created. Output goes
    // to a buffer that libjpeg allocates through buf and size; it is copied into the string and
    // released with free after destroy.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality 85, with tables limited to baseline JPEG.
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Scanlines are fed one at a time from the top; next_scanline advances after each write.
        JSAMPROW row = &px[static_cast<size_t>(cinfo.next_scanline) * width * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buf), size);
    jpeg_destroy_compress(&cinfo);
    free(buf);
    return out;
}

}  // namespace bankmaker
