#pragma once
// A picture: a named bundle picture (with its @2x variant), a file or bytes. The pixel size is
// read from the PNG, JPEG, GIF or BMP header; PNG and JPEG decode through libpng and libjpeg for
// scaling, cropping and encoding. Cap insets make a picture stretchable.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Value.h"
#include "platform/ui/Geometry.h"

namespace ui {

class Image : public std::enable_shared_from_this<Image> {
public:
    using Ptr = std::shared_ptr<Image>;
    enum class Format { Unknown, Png, Jpeg, Gif, Bmp, Raw };

    // "name", "name.png" or "name@2x": looks for "<name>@2x.<ext>" and then "<name>.<ext>"
    // (ext png, jpg, jpeg, gif, bmp when the name has none) in the bundle's resource folder
    // and its "images" folder. Nothing when no such picture exists or it cannot be read.
    static Ptr imageNamed(const std::string& name);
    static Ptr imageWithContentsOfFile(const std::filesystem::path& path);
    static Ptr imageWithData(const os::Data& data, double scale = 1.0);
    // Pixels in RGBA order, 4 bytes each.
    static Ptr fromPixels(int width, int height, std::vector<std::uint8_t> rgba, double scale = 1.0);

    std::uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::filesystem::path& path() const { return path_; }  // empty when made from bytes
    Format format() const { return format_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    double scale() const { return scale_; }
    Size size() const { return {pixelWidth_ / scale_, pixelHeight_ / scale_}; }  // points
    const EdgeInsets& capInsets() const { return capInsets_; }

    // Copies that share the pixels.
    Ptr resizableImageWithCapInsets(EdgeInsets insets) const;
    Ptr stretchableImageWithLeftCapWidth(int leftCap, int topCap) const;
    Ptr withScale(double scale) const;

    // Decoded pixels (PNG, JPEG and made images); nothing for other formats or unreadable data.
    std::optional<std::vector<std::uint8_t>> rgba() const;
    // New pictures: scaled to a size in points (same scale), or cropped to a rectangle in pixels.
    Ptr scaledToSize(Size size) const;
    Ptr croppedToRect(Rect pixelRect) const;
    // Encodings: JPEG at a quality from 0 to 1, or PNG. Nothing when the pixels cannot be read.
    std::optional<os::Data> jpegData(double quality) const;
    std::optional<os::Data> pngData() const;
    // The encoded bytes as they came (file or data); made images give their PNG encoding.
    std::optional<os::Data> data() const;
    // The same without a copy: the picture's own bytes, shared (a made image's encoded anew).
    std::shared_ptr<const os::Data> sharedData() const;

    // Pixel size from a picture file's header, without decoding it.
    struct Header {
        Format format = Format::Unknown;
        int width = 0, height = 0;
    };
    static Header readHeader(const os::Data& bytes);

    // ---- Pictures from outside (a photo the user chose): checked before they are decoded.
    struct Limits {
        int maxSide = 8192;
        std::int64_t maxPixels = 24'000'000;
    };
    // Pixels in RGBA order and their size.
    struct Bitmap {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
    };
    // A PNG or JPEG whose header keeps within limits, decoded whole and turned upright by its EXIF
    // orientation. Nothing for any other format, a size past the limits, a picture that does not
    // decode or whose data ends early, or one whose decoded size is not its header's.
    static std::optional<Bitmap> decodeUpright(const os::Data& bytes, const Limits& limits);
    // The EXIF orientation of a JPEG (1 to 8); 1 when it names none or the data is not JPEG.
    static int exifOrientation(const os::Data& bytes);
    // The bitmap turned as an EXIF orientation asks (1: unchanged).
    static Bitmap orient(Bitmap bitmap, int orientation);
    // Every side divided by a whole factor (at least 1), each pixel the average of its block.
    static Bitmap shrink(const Bitmap& bitmap, int factor);
    // The picture decodeUpright gives, at most maxSide pixels a side, after the same checks: a JPEG
    // comes out of libjpeg at the most eighths of its size that keep within maxSide (every block of
    // the file is still decoded, so a truncated or corrupt file fails as there; only the finer
    // frequencies are not turned into pixels), a PNG is decoded whole; past that, blocks are
    // averaged as shrink does. whole, when given, gets the upright size at full resolution.
    static std::optional<Bitmap> decodeUprightScaled(const os::Data& bytes, const Limits& limits, int maxSide,
                                                     Header* whole = nullptr);

    // The part of the upright picture in a rectangle (its pixels), after the checks of decodeUpright.
    // A JPEG is decoded at the fewest eighths of its size that still give the rectangle's longer
    // side minSide pixels (or all of its pixels when it has fewer), keeping only the rectangle's
    // rows and columns, so the whole picture is never held.
    static std::optional<Bitmap> decodeUprightCrop(const os::Data& bytes, const Limits& limits, Rect rect, int minSide);

    // Forgets the imageNamed cache (tests that change the bundle).
    static void clearCache();

    Image() = default;  // use the factories

private:
    struct Pixels;
    static Ptr fromHeaderAndBytes(const Header& h, std::shared_ptr<const os::Data> bytes, double scale);
    Ptr copy() const;

    std::uint64_t id_ = 0;
    std::string name_;
    std::filesystem::path path_;
    Format format_ = Format::Unknown;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    double scale_ = 1;
    EdgeInsets capInsets_;
    std::shared_ptr<const os::Data> bytes_;                 // encoded
    std::shared_ptr<const std::vector<std::uint8_t>> raw_;  // RGBA of made images
};

}  // namespace ui
