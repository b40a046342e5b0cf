/*
 * Holds pictures either as their encoded file bytes (PNG, JPEG, GIF or BMP, whose size is read
 * from the header alone) or as raw RGBA pixels. Pixel operations decode lazily through rgba() and
 * build new raw images with fromPixels(). imageNamed() resolves names against the bundle's
 * resource folders, prefers @2x files, and caches the results in a process-wide map guarded by a
 * mutex. A second group of static functions decodes outside pictures within size limits, applies
 * the EXIF orientation, and uses libjpeg's scaled decoding plus block averaging to reach a target
 * size or a crop while decoding fewer pixels.
 */
#include "platform/ui/Image.h"

#include <png.h>
#include <cstdio>
// jpeglib.h needs stdio first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/os/Bundle.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

// Every Image gets a fresh id, copies included; the counter is atomic, so concurrent creation
// never hands out the same id twice.
std::atomic<std::uint64_t> gNextImageId{1};
std::mutex gCacheMutex;
// Holds strong references, so a named image stays alive until clearCache() even when no caller
// keeps it.
std::map<std::string, Image::Ptr> gNamed;

// In one read of the file's size, not a character at a time.
std::optional<os::Data> readFile(const fs::path& p) {
    // Opening at the end makes tellg() report the file size directly.
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    os::Data bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

// No bounds checks are made here; callers must first check that the last byte read lies inside d.
std::uint32_t be16(const os::Data& d, size_t i) { return (d[i] << 8) | d[i + 1]; }
std::uint32_t be32(const os::Data& d, size_t i) {
    return (std::uint32_t(d[i]) << 24) | (d[i + 1] << 16) | (d[i + 2] << 8) | d[i + 3];
}
std::uint32_t le16(const os::Data& d, size_t i) { return d[i] | (d[i + 1] << 8); }
std::int32_t le32(const os::Data& d, size_t i) {
    // The top byte is widened before the shift so it cannot overflow int; the result is then read
    // as signed, because a BMP stores a negative height for top-down rows.
    return static_cast<std::int32_t>(d[i] | (d[i + 1] << 8) | (d[i + 2] << 16) | (std::uint32_t(d[i + 3]) << 24));
}

// libjpeg reports errors through a callback that must not return, and data that ends early as a
// warning (it then fills the rest with grey).
struct JpegError {
    // Must stay the first member: libjpeg sees only &mgr, and the callbacks cast that pointer back
    // to JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool endedEarly = false;
};
// Jumps back to the setjmp in readJpeg or encodeJpeg, which destroys the codec; libjpeg must not
// continue after an error.
void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void jpegMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    // Replaces libjpeg's message output: warnings (level < 0) other than a premature end, and all
    // trace messages, are silently dropped.
    if (level < 0 && err->mgr.msg_code == JWRN_JPEG_EOF) err->endedEarly = true;
}

// Decodes a JPEG as RGBA rows: start(w, h) hears the size (false stops there), rowAt(y) gives the place of row y (w * 4
// bytes), and rowsDone(first, n) follows each batch. False when the data does not decode (or,
// when strict, ends early). At eighths below 8 the picture comes out at that many eighths of its
// size (libjpeg's scaled inverse DCT): every block of the file is still read and decoded, only the
// finer frequencies are not turned into pixels.
template <class Start, class RowAt, class RowsDone>
bool readJpeg(const os::Data& bytes, bool strict, Start start, RowAt rowAt, RowsDone rowsDone, int eighths = 8) {
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegMessage;
    // Every libjpeg error raised after this point lands here through jpegFail().
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The decoder reads straight from bytes, so bytes must outlive the whole decode.
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_RGBA;
    // For example, eighths = 3 on a 1000-pixel-wide picture gives an output width of ceil(3000 /
    // 8) = 375.
    cinfo.scale_num = static_cast<unsigned int>(std::clamp(eighths, 1, 8));
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    // start() sees the scaled output size, not the header's size.
    if (!start(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height))) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
        JDIMENSION first = cinfo.output_scanline;
        JDIMENSION n = std::min<JDIMENSION>(16, cinfo.output_height - first);
        // Every row of the batch gets its destination before libjpeg writes into it.
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = rowAt(static_cast<int>(first + i));
        // got can be smaller than n; the loop then resumes from output_scanline, so no row is
        // skipped.
        JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, n);
        rowsDone(static_cast<int>(first), static_cast<int>(got));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Without strict, a truncated file still counts as decoded, with its missing part filled in.
    return !(strict && err.endedEarly);
}

// RGBA pixels; nothing when the data does not decode (or, when strict, ends early).
std::optional<std::vector<std::uint8_t>> decodeJpeg(const os::Data& bytes, int& w, int& h, bool strict = false) {
    std::vector<std::uint8_t> out;
    bool ok = readJpeg(
        bytes, strict,
        [&](int width, int height) {
            w = width;
            h = height;
            // The buffer is sized once the output size is known, and w and h reach the caller
            // through the references.
            out.resize(static_cast<size_t>(w) * h * 4);
            return true;
        },
        [&](int y) { return &out[static_cast<size_t>(y) * w * 4]; }, [](int, int) {});
    if (!ok) return std::nullopt;
    return out;
}

// Rows of a picture added one after another into blocks of factor x factor pixels, each pixel
// of the result the rounded average of its block (the last blocks partial).
class BlockAverage {
public:
    BlockAverage(int width, int height, int factor)
        : w_(width),
          h_(height),
          f_(factor),
          out_{(width + factor - 1) / factor, (height + factor - 1) / factor, {}},
          sums_(static_cast<size_t>(out_.width) * 4) {
        out_.rgba.resize(static_cast<size_t>(out_.width) * out_.height * 4);
    }
    // Row y (w * 4 bytes), in order.
    void add(const std::uint8_t* row, int y) {
        // x is not reset per output column, so each source column is added to exactly one block.
        for (int ox = 0, x = 0; ox < out_.width; ++ox) {
            std::uint32_t* s = &sums_[static_cast<size_t>(ox) * 4];
            for (int end = std::min(w_, x + f_); x < end; ++x)
                for (int c = 0; c < 4; ++c) s[c] += row[x * 4 + c];
        }
        // Flushes when a band is complete or at the last row, where the band is partial; for h = 5
        // and f = 2, row 4 flushes output row 2 with 1 row. Rows must arrive in order from 0.
        if ((y + 1) % f_ == 0 || y + 1 == h_) flush(y / f_, y % f_ + 1);
    }
    Image::Bitmap take() { return std::move(out_); }

private:
    void flush(int oy, int rows) {
        for (int ox = 0; ox < out_.width; ++ox) {
            // The block's pixel count, narrower in the last column: for w = 5 and f = 2, column 2
            // covers (5 - 4) * rows pixels.
            auto n = static_cast<std::uint32_t>((std::min(w_, (ox + 1) * f_) - ox * f_) * rows);
            for (int c = 0; c < 4; ++c)
                out_.rgba[(static_cast<size_t>(oy) * out_.width + ox) * 4 + c] = static_cast<std::uint8_t>(
                    (sums_[static_cast<size_t>(ox) * 4 + c] + n / 2) / n);
        }
        std::fill(sums_.begin(), sums_.end(), 0);
    }

    int w_, h_, f_;
    Image::Bitmap out_;
    std::vector<std::uint32_t> sums_;
};

std::optional<std::vector<std::uint8_t>> decodePng(const os::Data& bytes, int& w, int& h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    // Reads only the header; the pixels come in png_image_finish_read.
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return std::nullopt;
    img.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on img.format, so the format must be set before this line.
    std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means tightly packed rows.
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    w = static_cast<int>(img.width);
    h = static_cast<int>(img.height);
    return out;
}

std::optional<os::Data> encodeJpeg(const std::vector<std::uint8_t>& rgba, int w, int h, double quality) {
    jpeg_compress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    // libjpeg allocates mem and resizes it as output grows; it is released with free on both the
    // success and the error path.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(mem);
        return std::nullopt;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    // An opaque picture (every decoded photo) goes in as it is, the fourth byte skipped.
    bool opaque = true;
    // Stops at the first alpha below 255.
    for (size_t i = 3; i < rgba.size() && opaque; i += 4) opaque = rgba[i] == 255;
    // Opaque pixels go in unchanged as RGBX, with the fourth byte ignored; otherwise each row is
    // flattened to RGB in row.
    cinfo.input_components = opaque ? 4 : 3;
    cinfo.in_color_space = opaque ? JCS_EXT_RGBX : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Maps 0..1 to 0..100, for example 0.85 to 85, and never passes less than 1.
    int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    jpeg_set_quality(&cinfo, std::max(q, 1), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(opaque ? 0 : static_cast<size_t>(w) * 3);
    while (opaque && cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[16];
        JDIMENSION n = std::min<JDIMENSION>(16, cinfo.image_height - cinfo.next_scanline);
        for (JDIMENSION i = 0; i < n; ++i)
            rows[i] = const_cast<JSAMPROW>(&rgba[(static_cast<size_t>(cinfo.next_scanline) + i) * w * 4]);
        jpeg_write_scanlines(&cinfo, rows, n);
    }
    // Runs only when the picture is not opaque, because the opaque loop has already written every
    // line.
    while (cinfo.next_scanline < cinfo.image_height) {
        size_t y = cinfo.next_scanline;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* px = &rgba[(y * w + x) * 4];
            // Transparent parts become white, as the phone's JPEG encoder flattens them.
            double a = px[3] / 255.0;
            // Worked example: a value of 200 at alpha 128 gives 200 * 0.502 + 255 * 0.498 ≈ 227.
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<std::uint8_t>(std::lround(px[c] * a + 255 * (1 - a)));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied out before destroy, while mem still holds the finished stream.
    os::Data out(mem, mem + size);
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return out;
}

std::optional<os::Data> encodePng(const std::vector<std::uint8_t>& rgba, int w, int h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // A null buffer makes this call report only the needed size.
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
    os::Data out(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr)) return std::nullopt;
    // The second write can use fewer bytes than estimated, so the buffer is trimmed to the real
    // size.
    out.resize(size);
    return out;
}

}  // namespace

Image::Header Image::readHeader(const os::Data& d) {
    Header h;
    if (d.size() >= 24 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') {
        // The PNG IHDR chunk stores width and height big-endian at offsets 16 and 20.
        h = {Format::Png, static_cast<int>(be32(d, 16)), static_cast<int>(be32(d, 20))};
    } else if (d.size() >= 10 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F') {
        // GIF stores its logical screen size little-endian at offsets 6 and 8.
        h = {Format::Gif, static_cast<int>(le16(d, 6)), static_cast<int>(le16(d, 8))};
    } else if (d.size() >= 26 && d[0] == 'B' && d[1] == 'M') {
        // abs() accepts the negative height of a top-down BMP.
        h = {Format::Bmp, std::abs(le32(d, 18)), std::abs(le32(d, 22))};
    } else if (d.size() >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
        // Walk the markers to the frame header.
        size_t i = 2;
        // The bound keeps every read below, up to d[i + 8], inside the data.
        while (i + 9 < d.size()) {
            if (d[i] != 0xFF) {
                ++i;
                continue;
            }
            std::uint8_t m = d[i + 1];
            // Runs of 0xFF are fill bytes before the real marker.
            if (m == 0xFF) {
                ++i;
                continue;
            }
            // Markers that stand alone and carry no length field.
            if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
                i += 2;
                continue;
            }
            std::uint32_t len = be16(d, i + 2);
            // Frame-header markers, leaving out the three codes in that range that are not frames;
            // the frame stores height at i+5 and width at i+7.
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
                h = {Format::Jpeg, static_cast<int>(be16(d, i + 7)), static_cast<int>(be16(d, i + 5))};
                break;
            }
            // A length below 2 would make i stop advancing, so the walk ends.
            if (len < 2) break;
            i += 2 + len;
        }
    }
    // Covers both an unrecognised format and a zero or negative size.
    if (h.width <= 0 || h.height <= 0) return {};
    return h;
}

Image::Ptr Image::fromHeaderAndBytes(const Header& h, std::shared_ptr<const os::Data> bytes, double scale) {
    if (h.format == Format::Unknown) return nullptr;
    auto img = std::make_shared<Image>();
    img->id_ = gNextImageId++;
    img->format_ = h.format;
    img->pixelWidth_ = h.width;
    img->pixelHeight_ = h.height;
    // A non-positive scale falls back to 1.
    img->scale_ = scale > 0 ? scale : 1;
    img->bytes_ = std::move(bytes);
    return img;
}

Image::Ptr Image::imageWithData(const os::Data& data, double scale) {
    return fromHeaderAndBytes(readHeader(data), std::make_shared<const os::Data>(data), scale);
}

Image::Ptr Image::imageWithContentsOfFile(const fs::path& path) {
    auto bytes = readFile(path);
    if (!bytes) return nullptr;
    std::string stem = path.stem().string();
    double scale = stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0 ? 2.0 : 1.0;
    // The header is read before the bytes move: argument order is unspecified.
    Header header = readHeader(*bytes);
    auto img = fromHeaderAndBytes(header, std::make_shared<const os::Data>(std::move(*bytes)), scale);
    if (img) img->path_ = path;
    return img;
}

Image::Ptr Image::fromPixels(int width, int height, std::vector<std::uint8_t> rgba, double scale) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return nullptr;
    auto img = std::make_shared<Image>();
    img->id_ = gNextImageId++;
    img->format_ = Format::Raw;
    img->pixelWidth_ = width;
    img->pixelHeight_ = height;
    img->scale_ = scale > 0 ? scale : 1;
    img->raw_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
    return img;
}

Image::Ptr Image::imageNamed(const std::string& name) {
    // Rejecting ".." keeps lookups inside the resource roots.
    if (name.empty() || name.find("..") != std::string::npos) return nullptr;
    {
        std::lock_guard lock(gCacheMutex);
        auto it = gNamed.find(name);
        if (it != gNamed.end()) return it->second;
    }
    fs::path n(name);
    std::string stem = n.stem().string(), ext = n.extension().string();
    std::vector<std::string> exts;
    // "logo.png" searches only png; "logo", or a name whose extension is longer than 4 characters
    // or contains '@', is used whole with each of the five extensions.
    if (!ext.empty() && ext.size() <= 5 && ext.find('@') == std::string::npos)
        exts.push_back(ext.substr(1));
    else {
        stem = name;
        exts = {"png", "jpg", "jpeg", "gif", "bmp"};
    }
    std::vector<fs::path> candidates;
    const fs::path roots[] = {os::Bundle::resourcePath(), os::Bundle::resourcePath() / "images"};
    for (const auto& root : roots)
        for (const auto& e : exts) {
            if (stem.size() < 3 || stem.compare(stem.size() - 3, 3, "@2x") != 0)
                candidates.push_back(root / (stem + "@2x." + e));
            candidates.push_back(root / (stem + "." + e));
        }
    for (const auto& c : candidates) {
        std::error_code ec;
        if (!fs::is_regular_file(c, ec)) continue;
        // A file whose header is not recognised is skipped, and the search moves on to the next
        // candidate.
        if (auto img = imageWithContentsOfFile(c)) {
            img->name_ = name;
            std::lock_guard lock(gCacheMutex);
            // Cached under the requested name, so later lookups of that exact string skip the file
            // search.
            gNamed[name] = img;
            return img;
        }
    }
    return nullptr;
}

void Image::clearCache() {
    std::lock_guard lock(gCacheMutex);
    gNamed.clear();
}

Image::Ptr Image::copy() const {
    auto img = std::make_shared<Image>(*this);
    // A new id keeps the copy distinct from its source.
    img->id_ = gNextImageId++;
    return img;
}

Image::Ptr Image::resizableImageWithCapInsets(EdgeInsets insets) const {
    auto img = copy();
    img->capInsets_ = insets;
    return img;
}

Image::Ptr Image::stretchableImageWithLeftCapWidth(int leftCap, int topCap) const {
    // The phone stretches the single column and row after the caps.
    Size s = size();
    // For example, a 20x30 image with leftCap 9 and topCap 0 gets a right inset of 20 - 9 - 1 =
    // 10, leaving one stretchable column, while zero top and bottom insets let the whole height
    // stretch.
    EdgeInsets in{double(topCap), double(leftCap), topCap ? s.height - topCap - 1 : 0, leftCap ? s.width - leftCap - 1 : 0};
    return resizableImageWithCapInsets(in);
}

Image::Ptr Image::withScale(double scale) const {
    auto img = copy();
    img->scale_ = scale > 0 ? scale : 1;
    return img;
}

std::optional<os::Data> Image::data() const {
    // Encoded images return their original bytes; raw pixels are encoded as PNG on each call.
    if (bytes_) return *bytes_;
    if (raw_) return pngData();
    return std::nullopt;
}

std::shared_ptr<const os::Data> Image::sharedData() const {
    if (bytes_) return bytes_;
    if (auto png = raw_ ? pngData() : std::nullopt) return std::make_shared<const os::Data>(std::move(*png));
    return nullptr;
}

std::optional<std::vector<std::uint8_t>> Image::rgba() const {
    if (raw_) return *raw_;
    if (!bytes_) return std::nullopt;
    int w = 0, h = 0;
    // The decoded size is discarded; pixelWidth_ and pixelHeight_ from the header describe the
    // buffer.
    if (format_ == Format::Png) return decodePng(*bytes_, w, h);
    if (format_ == Format::Jpeg) return decodeJpeg(*bytes_, w, h);
    // GIF and BMP have no decoder here, so they yield no pixels.
    return std::nullopt;
}

Image::Ptr Image::scaledToSize(Size size) const {
    auto src = rgba();
    if (!src) return nullptr;
    // size is in points, so multiplying by scale_ gives pixels, with at least one pixel per side.
    int w = std::max(1, static_cast<int>(std::lround(size.width * scale_)));
    int h = std::max(1, static_cast<int>(std::lround(size.height * scale_)));
    std::vector<std::uint8_t> out(static_cast<size_t>(w) * h * 4);
    // Box filter over the source pixels each target pixel covers (bilinear when enlarging).
    double sx = double(pixelWidth_) / w, sy = double(pixelHeight_) / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // When shrinking 100 pixels to 40, sx = 2.5, so target column 1 averages source
            // columns 2..4, from floor(2.5) up to ceil(5).
            int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>(std::ceil((x + 1) * sx)));
            int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>(std::ceil((y + 1) * sy)));
            x1 = std::min(x1, pixelWidth_);
            y1 = std::min(y1, pixelHeight_);
            double acc[4] = {0, 0, 0, 0};
            int n = 0;
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx, ++n)
                    for (int c = 0; c < 4; ++c) acc[c] += (*src)[(static_cast<size_t>(yy) * pixelWidth_ + xx) * 4 + c];
            for (int c = 0; c < 4; ++c)
                out[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<std::uint8_t>(std::lround(acc[c] / std::max(n, 1)));
        }
    return fromPixels(w, h, std::move(out), scale_);
}

Image::Ptr Image::croppedToRect(Rect r) const {
    auto src = rgba();
    if (!src) return nullptr;
    // rect is in pixels, rounded and clamped to the picture; for example (-5, 10, 50, 20) on a
    // 40x40 image keeps columns 0..40 and rows 10..30.
    int x0 = std::clamp(static_cast<int>(std::lround(r.x())), 0, pixelWidth_);
    int y0 = std::clamp(static_cast<int>(std::lround(r.y())), 0, pixelHeight_);
    int x1 = std::clamp(static_cast<int>(std::lround(r.maxX())), x0, pixelWidth_);
    int y1 = std::clamp(static_cast<int>(std::lround(r.maxY())), y0, pixelHeight_);
    // A rectangle that falls entirely outside the picture, or is empty, gives no image.
    if (x1 <= x0 || y1 <= y0) return nullptr;
    int w = x1 - x0, h = y1 - y0;
    std::vector<std::uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(&(*src)[((static_cast<size_t>(y0) + y) * pixelWidth_ + x0) * 4], static_cast<size_t>(w) * 4,
                    &out[static_cast<size_t>(y) * w * 4]);
    return fromPixels(w, h, std::move(out), scale_);
}

std::optional<os::Data> Image::jpegData(double quality) const {
    auto px = rgba();
    if (!px) return std::nullopt;
    return encodeJpeg(*px, pixelWidth_, pixelHeight_, quality);
}

std::optional<os::Data> Image::pngData() const {
    auto px = rgba();
    if (!px) return std::nullopt;
    return encodePng(*px, pixelWidth_, pixelHeight_);
}

// ---- Pictures from outside

int Image::exifOrientation(const os::Data& d) {
    // Anything other than a JPEG counts as orientation 1, the upright default.
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return 1;
    // The APP1 segment "Exif\0\0" holds a TIFF block; its first directory may name the orientation.
    size_t i = 2;
    while (i + 4 <= d.size() && d[i] == 0xFF) {
        std::uint8_t marker = d[i + 1];
        // Exif data comes before the scan, so the walk stops at the scan or at the end of the
        // image.
        if (marker == 0xD9 || marker == 0xDA) break;  // end of picture, start of scan
        size_t len = be16(d, i + 2);
        // A segment that would run past the data ends the search.
        if (len < 2 || i + 2 + len > d.size()) break;
        size_t seg = i + 4, end = i + 2 + len;
        // The 14 bytes are the 6-byte Exif header plus the 8-byte TIFF header.
        if (marker == 0xE1 && end - seg >= 14 && std::equal(d.begin() + seg, d.begin() + seg + 6, "Exif\0\0")) {
            size_t tiff = seg + 6;
            bool little = d[tiff] == 'I' && d[tiff + 1] == 'I';
            if (!little && !(d[tiff] == 'M' && d[tiff + 1] == 'M')) return 1;
            auto u16 = [&](size_t at) { return little ? le16(d, at) : be16(d, at); };
            auto u32 = [&](size_t at) { return little ? static_cast<std::uint32_t>(le32(d, at)) : be32(d, at); };
            // The directory offset is relative to the TIFF start; 64-bit arithmetic keeps a huge
            // offset from wrapping past the end check.
            std::uint64_t ifd = tiff + std::uint64_t{u32(tiff + 4)};
            if (ifd + 2 > end) return 1;
            std::uint32_t count = u16(static_cast<size_t>(ifd));
            for (std::uint32_t k = 0; k < count; ++k) {
                std::uint64_t entry = ifd + 2 + std::uint64_t{k} * 12;
                if (entry + 12 > end) return 1;
                size_t e = static_cast<size_t>(entry);
                // The orientation tag must have type 3, an unsigned short, whose value sits in the
                // first two bytes of the entry's value field at e+8.
                if (u16(e) == 0x0112 && u16(e + 2) == 3) {
                    std::uint32_t v = u16(e + 8);
                    return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
                }
            }
            return 1;
        }
        i = end;
    }
    return 1;
}

Image::Bitmap Image::orient(Bitmap b, int orientation) {
    // Orientation 1, an unknown value, or a buffer that does not match the stated size returns the
    // bitmap unchanged.
    if (orientation < 2 || orientation > 8 || b.rgba.size() != static_cast<size_t>(b.width) * b.height * 4) return b;
    const int w = b.width, h = b.height;
    const bool turned = orientation >= 5;  // the sides swap
    Bitmap out{turned ? h : w, turned ? w : h, std::vector<std::uint8_t>(b.rgba.size())};
    // Each pixel is moved as one 32-bit word, so the four channels stay together.
    const auto* src = reinterpret_cast<const std::uint32_t*>(b.rgba.data());
    auto* dst = reinterpret_cast<std::uint32_t*>(out.rgba.data());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;  // mirrored
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;                      // upside down
                case 4: sy = h - 1 - y; break;  // mirrored upside down
                case 5:
                    sx = y;
                    sy = x;
                    break;  // transposed
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;  // turned a quarter clockwise
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;  // transversed
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;  // turned a quarter anticlockwise
            }
            // For each output pixel the source pixel is looked up. For orientation 6 with stored
            // size 4x3, output (0, 0) takes stored (0, 2), so the stored bottom-left becomes the
            // top-left: a quarter turn clockwise.
            dst[static_cast<size_t>(y) * out.width + x] = src[static_cast<size_t>(sy) * w + sx];
        }
    return out;
}

Image::Bitmap Image::shrink(const Bitmap& b, int factor) {
    // A factor of 1 or less returns a copy at full size.
    if (factor <= 1) return b;
    BlockAverage blocks(b.width, b.height, factor);
    for (int y = 0; y < b.height; ++y) blocks.add(&b.rgba[static_cast<size_t>(y) * b.width * 4], y);
    return blocks.take();
}

namespace {
bool withinLimits(const Image::Header& h, const Image::Limits& limits) {
    if (h.format != Image::Format::Png && h.format != Image::Format::Jpeg) return false;
    // The product is 64-bit, so sides such as 50000 x 50000 cannot overflow int before the
    // comparison.
    return h.width <= limits.maxSide && h.height <= limits.maxSide &&
           static_cast<std::int64_t>(h.width) * h.height <= limits.maxPixels;
}
}  // namespace

std::optional<Image::Bitmap> Image::decodeUprightScaled(const os::Data& bytes, const Limits& limits, int maxSide,
                                                        Header* whole) {
    Header h = readHeader(bytes);
    if (!withinLimits(h, limits)) return std::nullopt;
    maxSide = std::max(maxSide, 1);
    const int longest = std::max(h.width, h.height);
    std::optional<Bitmap> b;
    int orientation = 1;
    if (h.format == Format::Png) {
        // PNG decodes at full size and relies on shrink() below.
        b = decodeUpright(bytes, limits);
    } else {
        orientation = exifOrientation(bytes);
        // The most eighths whose size keeps within maxSide (libjpeg rounds the sides up).
        int eighths = 8;
        while (eighths > 1 && (longest * eighths + 7) / 8 > maxSide) --eighths;
        const int sw = (h.width * eighths + 7) / 8, sh = (h.height * eighths + 7) / 8;
        Bitmap scaled;
        bool ok = readJpeg(
            bytes, true,
            [&](int width, int height) {
                // Another size than the header's is another picture than the one checked.
                if (width != sw || height != sh) return false;
                scaled = {width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 4)};
                return true;
            },
            [&](int y) { return &scaled.rgba[static_cast<size_t>(y) * scaled.width * 4]; }, [](int, int) {}, eighths);
        if (!ok) return std::nullopt;
        b = std::move(scaled);
    }
    if (!b) return std::nullopt;
    // Past an eighth (or for a PNG) whole blocks are averaged.
    const int side = std::max(b->width, b->height);
    // The factor is rounded up so the result fits: 500x375 with maxSide 300 uses factor 2, giving
    // 250x188.
    if (side > maxSide) b = shrink(*b, (side + maxSide - 1) / maxSide);
    // Orienting after shrinking moves fewer pixels.
    if (orientation != 1) b = orient(std::move(*b), orientation);
    // Reports the full picture's upright size, with sides swapped for orientations 5 to 8, not the
    // decoded size.
    if (whole) *whole = orientation >= 5 ? Header{h.format, h.height, h.width} : h;
    return b;
}

std::optional<Image::Bitmap> Image::decodeUprightCrop(const os::Data& bytes, const Limits& limits, Rect rect, int minSide) {
    Header h = readHeader(bytes);
    if (!withinLimits(h, limits)) return std::nullopt;
    const int orientation = h.format == Format::Jpeg ? exifOrientation(bytes) : 1;
    const bool turned = orientation >= 5;
    // rect is given in full-resolution coordinates of the upright picture, whose sides are swapped
    // for orientations 5 to 8.
    const int uw = turned ? h.height : h.width, uh = turned ? h.width : h.height;
    // Whole pixels of the upright picture.
    int x0 = std::clamp(static_cast<int>(std::lround(rect.x())), 0, uw);
    int y0 = std::clamp(static_cast<int>(std::lround(rect.y())), 0, uh);
    int x1 = std::clamp(static_cast<int>(std::lround(rect.maxX())), x0, uw);
    int y1 = std::clamp(static_cast<int>(std::lround(rect.maxY())), y0, uh);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    if (h.format == Format::Png) {
        // PNG carries no orientation, so rows are copied straight from the full decode.
        auto b = decodeUpright(bytes, limits);
        if (!b) return std::nullopt;
        Bitmap out{x1 - x0, y1 - y0, std::vector<std::uint8_t>(static_cast<size_t>(x1 - x0) * (y1 - y0) * 4)};
        for (int y = y0; y < y1; ++y)
            std::copy_n(&b->rgba[(static_cast<size_t>(y) * b->width + x0) * 4], static_cast<size_t>(out.width) * 4,
                        &out.rgba[static_cast<size_t>(y - y0) * out.width * 4]);
        return out;
    }
    // The same square in the picture as stored: orient() takes upright (x, y) from there.
    const int w = h.width, ht = h.height;
    int sx0 = x0, sx1 = x1, sy0 = y0, sy1 = y1;
    // Inverts orient(): with orientation 6, a stored size of 4000x3000, and an upright crop of x
    // 0..1000 and y 0..500, the stored rows are 2000..3000 and the stored columns are 0..500.
    switch (orientation) {
        case 2:
            sx0 = w - x1;
            sx1 = w - x0;
            break;
        case 3:
            sx0 = w - x1;
            sx1 = w - x0;
            sy0 = ht - y1;
            sy1 = ht - y0;
            break;
        case 4:
            sy0 = ht - y1;
            sy1 = ht - y0;
            break;
        case 5:
            sx0 = y0;
            sx1 = y1;
            sy0 = x0;
            sy1 = x1;
            break;
        case 6:
            sx0 = y0;
            sx1 = y1;
            sy0 = ht - x1;
            sy1 = ht - x0;
            break;
        case 7:
            sx0 = w - y1;
            sx1 = w - y0;
            sy0 = ht - x1;
            sy1 = ht - x0;
            break;
        case 8:
            sx0 = w - y1;
            sx1 = w - y0;
            sy0 = x0;
            sy1 = x1;
            break;
    }
    // The fewest eighths that still give the square minSide pixels a side (all of them when it
    // has fewer).
    const int side = std::max(x1 - x0, y1 - y0);
    int eighths = 8;
    while (eighths > 1 && side > minSide && side * (eighths - 1) >= 8 * minSide) --eighths;
    const int sw = (w * eighths + 7) / 8, sh = (ht * eighths + 7) / 8;
    // The start is rounded down and the end rounded up at the scaled size, keeping at least one
    // pixel and staying inside the scaled picture.
    const int cx0 = std::min(sx0 * eighths / 8, sw - 1), cy0 = std::min(sy0 * eighths / 8, sh - 1);
    const int cx1 = std::clamp((sx1 * eighths + 7) / 8, cx0 + 1, sw), cy1 = std::clamp((sy1 * eighths + 7) / 8, cy0 + 1, sh);
    Bitmap crop{cx1 - cx0, cy1 - cy0, {}};
    std::vector<std::uint8_t> band;
    bool ok = readJpeg(
        bytes, true,
        [&](int width, int height) {
            if (width != sw || height != sh) return false;
            // A 16-row ring buffer: a batch holds at most 16 consecutive rows, which land in
            // distinct slots, so only the crop and one band are ever held in memory.
            band.resize(static_cast<size_t>(width) * 4 * 16);
            crop.rgba.resize(static_cast<size_t>(crop.width) * crop.height * 4);
            return true;
        },
        [&](int y) { return &band[static_cast<size_t>(y % 16) * sw * 4]; },
        [&](int first, int n) {
            // Copies only the rows of this batch that fall inside the crop, taking the crop's
            // columns.
            for (int y = std::max(first, cy0); y < std::min(first + n, cy1); ++y)
                std::copy_n(&band[(static_cast<size_t>(y % 16) * sw + cx0) * 4], static_cast<size_t>(crop.width) * 4,
                            &crop.rgba[static_cast<size_t>(y - cy0) * crop.width * 4]);
        },
        eighths);
    if (!ok) return std::nullopt;
    // The result keeps the scaled size of the crop and is only turned upright, not resized to
    // exactly rect.
    return orient(std::move(crop), orientation);
}

std::optional<Image::Bitmap> Image::decodeUpright(const os::Data& bytes, const Limits& limits) {
    Header h = readHeader(bytes);
    if (!withinLimits(h, limits)) return std::nullopt;
    Bitmap b;
    // JPEG is decoded strictly, so a truncated file fails instead of being filled in.
    auto px = h.format == Format::Png ? decodePng(bytes, b.width, b.height) : decodeJpeg(bytes, b.width, b.height, true);
    // A decoded size different from the header's means the pixels are not the picture that passed
    // the limits.
    if (!px || b.width != h.width || b.height != h.height) return std::nullopt;
    b.rgba = std::move(*px);
    return h.format == Format::Jpeg ? orient(std::move(b), exifOrientation(bytes)) : b;
}

}  // namespace ui
