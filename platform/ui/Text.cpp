// Font files, metrics and line breaking. HarfBuzz opens the faces, gives their metrics and
// shapes each run of text; advances are in font units scaled to the point size.
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/os/Bundle.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

struct FontFile {
    const char* bundleName;  // in <resources>/fonts
    const char* systemPath;  // where Debian installs it
    int faceIndex;
    const char* family;
};

const FontFile kCjk{"wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, "WenQuanYi Micro Hei"};
const FontFile kIpa{"CharisSIL-Regular.ttf", "/usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf", 0, "Charis SIL"};
const FontFile kIpaBold{"CharisSIL-Bold.ttf", "/usr/share/fonts/truetype/charis/CharisSIL-Bold.ttf", 0, "Charis SIL"};

// Where a font file is found: in the bundle's "fonts" folder when it is there, else where the
// system keeps it.
struct Located {
    std::uint64_t version;  // of the bundle's resource folder
    fs::path path;
    std::string fileName;
};

std::shared_ptr<const Located> locate(const FontFile& f) {
    // Asked for every measurement and every described label: the answer for a bundle folder is
    // remembered, found or not (a program run without resources beside it would otherwise look
    // at the disk for every label), and the current folder's is at hand without building a path.
    static std::mutex mutex;
    static std::map<fs::path, fs::path> found;
    static std::map<const FontFile*, std::shared_ptr<const Located>> current;
    const auto version = os::Bundle::resourcePathVersion();
    {
        std::lock_guard lock(mutex);
        if (auto it = current.find(&f); it != current.end() && it->second->version == version) return it->second;
    }
    fs::path inBundle = os::Bundle::resourcePath() / "fonts" / f.bundleName;
    std::optional<fs::path> known;
    {
        std::lock_guard lock(mutex);
        if (auto it = found.find(inBundle); it != found.end()) known = it->second;
    }
    std::error_code ec;
    fs::path path = known ? *known : fs::is_regular_file(inBundle, ec) ? inBundle : fs::path(f.systemPath);
    auto located = std::make_shared<const Located>(Located{version, path, path.filename().string()});
    std::lock_guard lock(mutex);
    found.emplace(inBundle, path);
    current[&f] = located;
    return located;
}

bool lowerContains(std::string s, const char* what) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s.find(what) != std::string::npos;
}

struct Face {
    hb_font_t* hb = nullptr;
    double upem = 1000;
    double ascender = 0, descender = 0, height = 0;  // font units
    bool has(char32_t cp) const {
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(hb, cp, &glyph) && glyph != 0;
    }
};

class FaceCache {
public:
    static FaceCache& shared() {
        static FaceCache* c = new FaceCache();  // never destroyed: faces may be used at exit
        return *c;
    }
    std::mutex mutex;

    // The face of a font file where it is found now (bundle or system). With the mutex held.
    const Face& face(const FontFile& file) {
        auto located = locate(file);
        Slot& slot = slots_[&file];
        if (!slot.face || slot.located != located) {
            slot.face = &face(located->path, file.faceIndex);
            slot.located = std::move(located);
        }
        return *slot.face;
    }

    const Face& face(const fs::path& path, int index) {
        auto key = path.string() + "#" + std::to_string(index);
        auto it = faces_.find(key);
        if (it != faces_.end()) return *it->second;
        auto f = std::make_unique<Face>();
        // HarfBuzz reads the file's one mapping with its own OpenType functions, in font units:
        // unhinted advances, as the browser lays text out. Its metrics are the font's horizontal
        // header's (or its OS/2 table's where the font asks for those), as the browser's are.
        hb_blob_t* blob = file(path);
        hb_face_t* hbFace = blob ? hb_face_create(blob, static_cast<unsigned>(index)) : nullptr;
        // Not a font, or no such face in it: no glyphs.
        if (!hbFace || hb_face_get_glyph_count(hbFace) == 0) {
            hb_face_destroy(hbFace);
            throw std::runtime_error("cannot open font file " + path.string());
        }
        f->upem = hb_face_get_upem(hbFace);
        f->hb = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        hb_font_set_scale(f->hb, static_cast<int>(f->upem), static_cast<int>(f->upem));
        hb_font_extents_t extents{};
        hb_font_get_h_extents(f->hb, &extents);
        f->ascender = extents.ascender;
        f->descender = extents.descender;
        f->height = extents.ascender - extents.descender + extents.line_gap;
        return *(faces_[key] = std::move(f));
    }

    // A font file mapped once, for the faces drawn from it and the page that loads it; kept
    // for the life of the process (faces point into it). Null when it cannot be read.
    hb_blob_t* file(const fs::path& path) {
        auto it = files_.find(path.string());
        if (it != files_.end()) return it->second;
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
        if (blob) files_[path.string()] = blob;
        return blob;
    }

private:
    FaceCache() = default;
    std::map<std::string, hb_blob_t*> files_;
    std::map<std::string, std::unique_ptr<Face>> faces_;
    struct Slot {
        std::shared_ptr<const Located> located;
        const Face* face = nullptr;
    };
    std::map<const FontFile*, Slot> slots_;
};

// The primary face of a font and the fallback used for characters it lacks. The fallback's file
// is opened when a character first needs it (most text never does). With the cache's mutex held.
struct Faces {
    const Face* primary = nullptr;
    const FontFile* fallbackFile = nullptr;
    bool syntheticBold = false;
    const Face* fallbackFace = nullptr;
    const Face& fallback() {
        if (!fallbackFace) fallbackFace = &FaceCache::shared().face(*fallbackFile);
        return *fallbackFace;
    }
};

Faces facesFor(const Font& font) {
    auto& cache = FaceCache::shared();
    const FontFile& ipaFile = font.bold() ? kIpaBold : kIpa;
    if (font.isPhonetic()) return {&cache.face(ipaFile), &kCjk, false};
    return {&cache.face(kCjk), &ipaFile, font.bold()};
}

// UTF-8 decoding that never fails: a bad byte reads as U+FFFD and takes one byte.
struct CodePoint {
    char32_t cp;
    size_t offset, length;
};

std::vector<CodePoint> decode(const std::string& s) {
    std::vector<CodePoint> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        char32_t cp = 0xFFFD;
        size_t len = 1;
        auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && cont(1)) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            len = 4;
        }
        out.push_back({cp, i, len});
        i += len;
    }
    return out;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }
bool isNewline(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

bool isIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// No line may begin with these.
bool noBreakBefore(char32_t c) {
    static const std::u32string closing =
        U",.;:!?)]}%\u3001\u3002\uFF0C\uFF0E\uFF1B\uFF1A\uFF1F\uFF01\uFF09\u300D\u300F\u201D\u2019\u300B\u3009"
        U"\u3011\u2026\u30FB\u30FC\uFF3D\uFF5D\u3015";
    return closing.find(c) != std::u32string::npos;
}

// No line may end with these.
bool noBreakAfter(char32_t c) {
    static const std::u32string opening = U"([{\uFF08\u300C\u300E\u201C\u2018\u300A\u3008\u3010\uFF3B\uFF5B\u3014";
    return opening.find(c) != std::u32string::npos;
}

// Whether a line may break between a and b (b starts the new line).
bool canBreakBetween(char32_t a, char32_t b) {
    if (noBreakBefore(b) || noBreakAfter(a)) return false;
    if (isSpace(a) && !isSpace(b)) return true;
    if (a == '-' && !isSpace(b) && !isNewline(b)) return true;
    return isIdeographic(a) || isIdeographic(b);
}

struct Shaped {
    std::vector<CodePoint> cps;
    std::vector<double> advance;  // points, per code point (a cluster's width on its first)
};

Shaped shape(const std::string& text, const Font& font) {
    Shaped out;
    out.cps = decode(text);
    out.advance.assign(out.cps.size(), 0);
    if (out.cps.empty()) return out;
    std::lock_guard lock(FaceCache::shared().mutex);
    Faces faces = facesFor(font);
    const double boldExtra = faces.syntheticBold ? font.size() / 24.0 : 0;
    std::map<size_t, size_t> indexOfOffset;
    for (size_t i = 0; i < out.cps.size(); ++i) indexOfOffset[out.cps[i].offset] = i;

    size_t i = 0;
    while (i < out.cps.size()) {
        // A run of characters drawn from one face.
        auto pick = [&](char32_t cp) {
            if (isNewline(cp) || faces.primary->has(cp) || !faces.fallback().has(cp)) return faces.primary;
            return &faces.fallback();
        };
        const Face* face = pick(out.cps[i].cp);
        size_t j = i + 1;
        while (j < out.cps.size() && pick(out.cps[j].cp) == face) ++j;
        size_t start = out.cps[i].offset;
        size_t end = j < out.cps.size() ? out.cps[j].offset : text.size();

        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                           static_cast<int>(end - start));
        hb_buffer_guess_segment_properties(buf);
        hb_shape(face->hb, buf, nullptr, 0);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        const double scale = font.size() / face->upem;
        for (unsigned g = 0; g < n; ++g) {
            auto it = indexOfOffset.find(info[g].cluster);
            if (it == indexOfOffset.end()) continue;
            char32_t cp = out.cps[it->second].cp;
            if (isNewline(cp)) continue;
            out.advance[it->second] += pos[g].x_advance * scale + (isSpace(cp) ? 0 : boldExtra);
        }
        hb_buffer_destroy(buf);
        i = j;
    }
    return out;
}

double widthOf(const Shaped& s, size_t from, size_t to) {
    double w = 0;
    for (size_t k = from; k < to; ++k) w += s.advance[k];
    return w;
}

std::string slice(const std::string& text, const Shaped& s, size_t from, size_t to) {
    if (from >= to) return {};
    size_t a = s.cps[from].offset;
    size_t b = to < s.cps.size() ? s.cps[to].offset : text.size();
    return text.substr(a, b - a);
}

// Drops trailing blanks from [from, to).
size_t trimEnd(const Shaped& s, size_t from, size_t to) {
    while (to > from && (isSpace(s.cps[to - 1].cp) || isNewline(s.cps[to - 1].cp))) --to;
    return to;
}

}  // namespace

Font Font::fontWithName(const std::string& name, double size) {
    bool bold = lowerContains(name, "bold");
    return Font(name, size, bold);
}

bool Font::isPhonetic() const { return lowerContains(name_, "charis") || lowerContains(name_, "phonetic"); }

std::optional<std::string_view> Font::fileBytes(const fs::path& path) {
    auto& cache = FaceCache::shared();
    std::lock_guard lock(cache.mutex);
    hb_blob_t* blob = cache.file(path);
    unsigned length = 0;
    const char* bytes = blob ? hb_blob_get_data(blob, &length) : nullptr;
    if (!bytes) return std::nullopt;
    return std::string_view(bytes, length);
}

Font::FileInfo Font::fileInfo() const {
    const FontFile& f = isPhonetic() ? (bold_ ? kIpaBold : kIpa) : kCjk;
    return {locate(f)->path, f.faceIndex, bold_ && !isPhonetic(), f.family};
}

double Font::lineHeight() const {
    std::lock_guard lock(FaceCache::shared().mutex);
    const Face& f = *facesFor(*this).primary;
    return f.height * size_ / f.upem;
}

double Font::ascender() const {
    std::lock_guard lock(FaceCache::shared().mutex);
    const Face& f = *facesFor(*this).primary;
    return f.ascender * size_ / f.upem;
}

double Font::descender() const {
    std::lock_guard lock(FaceCache::shared().mutex);
    const Face& f = *facesFor(*this).primary;
    return f.descender * size_ / f.upem;
}

double TextMeasure::lineWidth(const std::string& text, const Font& font) {
    Shaped s = shape(text, font);
    return widthOf(s, 0, trimEnd(s, 0, s.cps.size()));
}

namespace {

// Layouts already made: a screen describes the same labels for every tree it sends, and shaping
// is most of the cost of one. Keyed by everything a layout depends on, the faces included.
class LayoutMemo {
public:
    struct Key {
        std::string text, fontName;
        double size, maxWidth, maxHeight;
        bool bold;
        int maxLines;
        LineBreakMode mode;
        const Face* primary;
        const FontFile* fallback;     // where the fallback face is found is known by the bundle's
        std::uint64_t bundleVersion;  // folder, as the primary's face pointer tells its own
        bool operator==(const Key&) const = default;
    };
    static LayoutMemo& shared() {
        static LayoutMemo* m = new LayoutMemo();  // never destroyed: labels may be measured at exit
        return *m;
    }
    std::optional<TextLayout> find(const Key& key) {
        std::lock_guard lock(mutex_);
        auto it = layouts_.find(key);
        if (it == layouts_.end()) return std::nullopt;
        return it->second;
    }
    void add(Key key, const TextLayout& layout) {
        std::lock_guard lock(mutex_);
        // Bounded: a screen's labels fit many times over; past that it starts again.
        if (layouts_.size() >= 2048) layouts_.clear();
        layouts_.emplace(std::move(key), layout);
    }

private:
    struct Hash {
        size_t operator()(const Key& k) const {
            size_t h = std::hash<std::string>()(k.text);
            for (size_t part :
                 {std::hash<std::string>()(k.fontName), std::hash<double>()(k.size), std::hash<double>()(k.maxWidth),
                  std::hash<double>()(k.maxHeight), static_cast<size_t>(k.maxLines), static_cast<size_t>(k.mode) * 2 + k.bold,
                  std::hash<const void*>()(k.primary)})
                h = h * 1000003u ^ part;
            return h;
        }
    };
    std::mutex mutex_;
    std::unordered_map<Key, TextLayout, Hash> layouts_;
};

TextLayout layoutAnew(const std::string& text, const Font& font, double maxWidth, double maxHeight, int maxLines,
                      LineBreakMode mode);

}  // namespace

TextLayout TextMeasure::layout(const std::string& text, const Font& font, double maxWidth, double maxHeight, int maxLines,
                               LineBreakMode mode) {
    Faces faces;
    std::uint64_t bundleVersion = 0;
    {
        std::lock_guard lock(FaceCache::shared().mutex);
        bundleVersion = os::Bundle::resourcePathVersion();
        faces = facesFor(font);
    }
    LayoutMemo::Key key{text,     font.name(), font.size(),   maxWidth,           maxHeight,    font.bold(),
                        maxLines, mode,        faces.primary, faces.fallbackFile, bundleVersion};
    auto& memo = LayoutMemo::shared();
    if (auto known = memo.find(key)) return std::move(*known);
    TextLayout out = layoutAnew(text, font, maxWidth, maxHeight, maxLines, mode);
    memo.add(std::move(key), out);
    return out;
}

namespace {

TextLayout layoutAnew(const std::string& text, const Font& font, double maxWidth, double maxHeight, int maxLines,
                      LineBreakMode mode) {
    constexpr double kUnlimited = TextMeasure::kUnlimited;
    TextLayout out;
    out.lineHeight = font.lineHeight();
    if (text.empty()) return out;
    Shaped s = shape(text, font);
    const size_t n = s.cps.size();
    const bool wraps = maxLines != 1;  // every mode wraps words on several lines, as on the phone
    const double limit = maxWidth > 0 ? maxWidth + 1e-6 : kUnlimited;

    struct Range {
        size_t from, to;
    };
    std::vector<Range> ranges;
    size_t lineStart = 0;
    size_t paraEnd = 0;
    bool paraKnown = false;
    while (lineStart <= n) {
        // The paragraph end of this line, found once per paragraph (a long paragraph without a
        // line break would otherwise be scanned again for every line).
        if (!paraKnown || lineStart > paraEnd) {
            paraEnd = lineStart;
            while (paraEnd < n && !isNewline(s.cps[paraEnd].cp)) ++paraEnd;
            paraKnown = true;
        }
        size_t i = lineStart;
        double w = 0;
        size_t lastBreak = lineStart;  // index where a new line may start
        size_t breakAt = paraEnd;
        while (i < paraEnd) {
            if (i > lineStart && canBreakBetween(s.cps[i - 1].cp, s.cps[i].cp)) lastBreak = i;
            double next = w + s.advance[i];
            if (wraps && next > limit && !isSpace(s.cps[i].cp) && i > lineStart) {
                if (mode != LineBreakMode::CharWrap && lastBreak > lineStart)
                    breakAt = lastBreak;
                else
                    breakAt = i;
                break;
            }
            w = next;
            ++i;
        }
        if (i >= paraEnd) breakAt = paraEnd;
        ranges.push_back({lineStart, breakAt});
        if (breakAt == paraEnd) {
            if (paraEnd >= n) break;
            // A line break: "\r\n" counts once.
            size_t after = paraEnd + 1;
            if (s.cps[paraEnd].cp == '\r' && after < n && s.cps[after].cp == '\n') ++after;
            lineStart = after;
            if (lineStart == n) {
                ranges.push_back({n, n});  // the text ends in a line break: an empty last line
                break;
            }
        } else {
            lineStart = breakAt;
            while (lineStart < paraEnd && isSpace(s.cps[lineStart].cp)) ++lineStart;  // blanks hang
        }
    }
    // The phone does not count a final empty line after a trailing line break.
    if (ranges.size() > 1 && ranges.back().from == ranges.back().to && ranges.back().from == n) ranges.pop_back();

    size_t keep = ranges.size();
    if (maxLines > 0) keep = std::min(keep, static_cast<size_t>(maxLines));
    if (maxHeight < kUnlimited && out.lineHeight > 0) {
        auto fit = static_cast<size_t>(std::floor((maxHeight + 1e-6) / out.lineHeight));
        keep = std::min(keep, std::max<size_t>(fit, 1));
    }
    out.truncated = keep < ranges.size();
    double widest = 0;
    for (size_t k = 0; k < keep; ++k) {
        size_t to = trimEnd(s, ranges[k].from, ranges[k].to);
        TextLine line{slice(text, s, ranges[k].from, to), widthOf(s, ranges[k].from, to)};
        bool last = k + 1 == keep;
        bool cut = (last && out.truncated) || (!wraps && line.width > limit);
        if (cut && (mode == LineBreakMode::TruncateTail || mode == LineBreakMode::TruncateHead ||
                    mode == LineBreakMode::TruncateMiddle)) {
            // Tail truncation for all three: enough for what the screens show.
            const std::string ell = "\u2026";
            double ellW = TextMeasure::lineWidth(ell, font);
            size_t end = last && out.truncated ? trimEnd(s, ranges[k].from, ranges[keep].to) : to;
            if (widthOf(s, ranges[k].from, end) > limit || out.truncated) {
                while (end > ranges[k].from && widthOf(s, ranges[k].from, end) + ellW > limit) --end;
                end = trimEnd(s, ranges[k].from, end);
                line.text = slice(text, s, ranges[k].from, end) + ell;
                line.width = widthOf(s, ranges[k].from, end) + ellW;
            }
        } else if (cut && limit < kUnlimited) {
            line.width = std::min(line.width, maxWidth);
        }
        widest = std::max(widest, line.width);
        out.lines.push_back(std::move(line));
    }
    out.size = {std::ceil(widest - 1e-9), std::ceil(out.lines.size() * out.lineHeight - 1e-9)};
    return out;
}

}  // namespace

Size TextMeasure::sizeWithFont(const std::string& text, const Font& font) {
    if (text.empty()) return {};
    return layout(text, font, kUnlimited, kUnlimited, 1, LineBreakMode::Clip).size;
}

Size TextMeasure::sizeWithFont(const std::string& text, const Font& font, Size constrained, LineBreakMode mode) {
    if (text.empty()) return {};
    double w = constrained.width > 0 ? constrained.width : kUnlimited;
    double h = constrained.height > 0 ? constrained.height : kUnlimited;
    return layout(text, font, w, h, 0, mode).size;
}

}  // namespace ui
