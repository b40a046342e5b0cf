// Font files, metrics and line breaking. HarfBuzz opens the faces, gives their metrics and
// shapes each run of text; advances are in font units scaled to the point size. A start can take
// what the start before it measured instead (StartMeasures), without loading HarfBuzz at all.
#include <hb.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "platform/os/AtomicFile.h"
#include "platform/os/Bundle.h"
#include "platform/os/SharedLibrary.h"
#include "platform/os/StartGate.h"
#include "platform/ui/Font.h"
#include "platform/ui/FontTables.h"
#include "platform/ui/StartMeasures.h"
#include "platform/ui/TextLayout.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

// HarfBuzz is opened on first use, not linked: with what it loads (FreeType, GLib, Graphite,
// PCRE2, libpng) it costs a start milliseconds of mapping, which a start whose texts the start
// before it measured need not spend.
#define QB_HARFBUZZ_FUNCTIONS(X)       \
    X(blob_create)                     \
    X(blob_destroy)                    \
    X(buffer_add_utf8)                 \
    X(buffer_create)                   \
    X(buffer_destroy)                  \
    X(buffer_get_glyph_infos)          \
    X(buffer_get_glyph_positions)      \
    X(buffer_guess_segment_properties) \
    X(face_create)                     \
    X(face_destroy)                    \
    X(face_get_glyph_count)            \
    X(face_get_upem)                   \
    X(font_create)                     \
    X(font_get_h_extents)              \
    X(font_get_nominal_glyph)          \
    X(font_set_scale)                  \
    X(shape)

struct HarfBuzz {
#define QB_HARFBUZZ_MEMBER(name) decltype(&hb_##name) name = nullptr;
    QB_HARFBUZZ_FUNCTIONS(QB_HARFBUZZ_MEMBER)
#undef QB_HARFBUZZ_MEMBER
    std::string path;  // the library file, and what it was when it was loaded
    std::optional<FileIdentity> file;
};

// Threads asking meanwhile wait for the one loading it; a failed load is tried again next time.
const HarfBuzz& harfBuzz() {
    static const HarfBuzz api = [] {
        std::string why;
        auto lib = os::SharedLibrary::open("libharfbuzz.so.0", &why);
        if (!lib) throw std::runtime_error("cannot load HarfBuzz: " + why);
        HarfBuzz h;
#define QB_HARFBUZZ_FIND(name) \
    if (!lib->find(h.name, "hb_" #name)) throw std::runtime_error("cannot load HarfBuzz: it has no hb_" #name);
        QB_HARFBUZZ_FUNCTIONS(QB_HARFBUZZ_FIND)
#undef QB_HARFBUZZ_FIND
        h.path = lib->path();
        h.file = FileIdentity::of(h.path);
        return h;
    }();
    return api;
}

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

// The name of an installed face, when it is the face the app measures with: the file at the
// system's path (where the machine's font configuration finds it) has the same tables as the file
// the app reads (the bundle's copy, or that same file). Empty otherwise, and for a name a page
// could not quote as it stands. Read again only when either file changes.
std::string installedName(const FontFile& f, const fs::path& measured) {
    static std::mutex mutex;
    struct Known {
        std::optional<FileIdentity> measured, installed;
        std::string name;
    };
    static std::map<std::pair<std::string, const FontFile*>, Known> known;
    Known now{FileIdentity::of(measured), FileIdentity::of(f.systemPath), {}};
    if (!now.measured || !now.installed) return {};
    const auto key = std::make_pair(measured.string(), &f);
    {
        std::lock_guard lock(mutex);
        if (auto it = known.find(key); it != known.end() && it->second.measured == now.measured &&
                                       it->second.installed == now.installed)
            return it->second.name;
    }
    auto bytes = Font::fileBytes(measured);
    auto installed = Font::fileBytes(f.systemPath);
    auto ours = bytes ? fontTables(*bytes, f.faceIndex) : std::nullopt;
    auto theirs = installed ? fontTables(*installed, f.faceIndex) : std::nullopt;
    if (ours && theirs && ours->sameFaceAs(*theirs)) {
        // The PostScript name is one face's alone (a full name may be shared with a collection's
        // other faces).
        now.name = !theirs->postscriptName.empty() ? theirs->postscriptName : theirs->fullName;
        const bool plain = now.name.size() <= 63 && std::all_of(now.name.begin(), now.name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' || c == '.';
        });
        if (!plain) now.name.clear();
    }
    std::lock_guard lock(mutex);
    known[key] = now;
    return now.name;
}

bool lowerContains(std::string s, const char* what) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s.find(what) != std::string::npos;
}

struct Face {
    hb_font_t* hb = nullptr;
    FaceMetrics metrics;
    bool has(char32_t cp) const {
        hb_codepoint_t glyph = 0;
        return harfBuzz().font_get_nominal_glyph(hb, cp, &glyph) && glyph != 0;
    }
};

std::string faceKey(const fs::path& path, int index) { return path.string() + "#" + std::to_string(index); }

class FaceCache {
public:
    static FaceCache& shared() {
        static FaceCache* c = new FaceCache();  // never destroyed: faces may be used at exit
        return *c;
    }
    // Guards the faces, the files and what a start measures.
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
        auto key = faceKey(path, index);
        auto it = faces_.find(key);
        if (it != faces_.end()) return *it->second;
        const HarfBuzz& api = harfBuzz();
        auto f = std::make_unique<Face>();
        // HarfBuzz reads the file's one mapping with its own OpenType functions, in font units:
        // unhinted advances, as the browser lays text out. Its metrics are the font's horizontal
        // header's (or its OS/2 table's where the font asks for those), as the browser's are.
        auto bytes = file(path);
        hb_blob_t* blob = bytes ? api.blob_create(bytes->data(), static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY,
                                                  nullptr, nullptr)
                                : nullptr;
        hb_face_t* hbFace = blob ? api.face_create(blob, static_cast<unsigned>(index)) : nullptr;
        api.blob_destroy(blob);  // the face holds it
        // Not a font, or no such face in it: no glyphs.
        if (!hbFace || api.face_get_glyph_count(hbFace) == 0) {
            api.face_destroy(hbFace);
            throw std::runtime_error("cannot open font file " + path.string());
        }
        f->metrics.upem = api.face_get_upem(hbFace);
        f->hb = api.font_create(hbFace);
        api.face_destroy(hbFace);
        api.font_set_scale(f->hb, static_cast<int>(f->metrics.upem), static_cast<int>(f->metrics.upem));
        hb_font_extents_t extents{};
        api.font_get_h_extents(f->hb, &extents);
        f->metrics.ascender = extents.ascender;
        f->metrics.descender = extents.descender;
        f->metrics.height = extents.ascender - extents.descender + extents.line_gap;
        return *(faces_[key] = std::move(f));
    }

    // A font file mapped once, for the faces drawn from it and the page that loads it; kept
    // for the life of the process (faces point into it). Nothing when it cannot be read.
    std::optional<std::string_view> file(const fs::path& path) {
        auto it = files_.find(path.string());
        if (it != files_.end()) return it->second;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        std::optional<std::string_view> bytes;
        if (const off_t size = ::lseek(fd, 0, SEEK_END); size == 0) {
            bytes = std::string_view();
        } else if (size > 0) {
            void* at = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) bytes = std::string_view(static_cast<const char*>(at), static_cast<size_t>(size));
        }
        ::close(fd);
        if (bytes) files_[path.string()] = *bytes;
        return bytes;
    }

private:
    FaceCache() = default;
    std::map<std::string, std::string_view> files_;
    std::map<std::string, std::unique_ptr<Face>> faces_;
    struct Slot {
        std::shared_ptr<const Located> located;
        const Face* face = nullptr;
    };
    std::map<const FontFile*, Slot> slots_;
};

// The files of a font: its primary face's and the fallback's, used for characters the primary
// lacks.
struct FontFiles {
    const FontFile* primary;
    const FontFile* fallback;
    bool syntheticBold;
};

FontFiles filesFor(const Font& font) {
    const FontFile& ipaFile = font.bold() ? kIpaBold : kIpa;
    if (font.isPhonetic()) return {&ipaFile, &kCjk, false};
    return {&kCjk, &ipaFile, font.bold()};
}

// The faces themselves. The fallback's file is opened when a character first needs it (most text
// never does). With the cache's mutex held.
struct Faces {
    const Face* primary = nullptr;
    const FontFile* fallbackFile = nullptr;
    const Face* fallbackFace = nullptr;
    const Face& fallback() {
        if (!fallbackFace) fallbackFace = &FaceCache::shared().face(*fallbackFile);
        return *fallbackFace;
    }
};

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

// What the last start measured, as read at this start, and what this start measures until its
// first screen is out. With the face cache's mutex held.
class StartRecord {
public:
    static StartRecord& shared() {
        static StartRecord* r = new StartRecord();  // never destroyed: text may be measured at exit
        return *r;
    }
    struct TextKey {
        std::string primary, fallback;  // face keys
        bool syntheticBold;
        double size;
        std::string text;
        bool operator<(const TextKey& o) const {
            return std::tie(primary, fallback, syntheticBold, size, text) <
                   std::tie(o.primary, o.fallback, o.syntheticBold, o.size, o.text);
        }
    };

    static constexpr size_t kMostTexts = 2048;
    fs::path file;  // where they are kept; empty: not kept
    std::optional<FileIdentity> program;
    bool recording = false;
    bool measuredAnew = false;  // this start measured something the last one had not
    std::map<TextKey, std::vector<double>> known, used;
    std::map<std::string, StartMeasures::Face> knownFaces, usedFaces;

    bool active() const { return recording || !known.empty(); }

    // A face this start used (key: its faceKey where it is found now): as the last start knew
    // it, or as its file is now.
    void useFace(const FontFile& font, const std::string& key, const Face* opened) {
        if (!recording) return;
        auto& entry = usedFaces[key];
        if (entry.path.empty()) {
            if (auto it = knownFaces.find(key); it != knownFaces.end()) {
                entry = it->second;
            } else {
                const auto where = locate(font);
                entry.path = where->path.string();
                entry.index = font.faceIndex;
                entry.file = FileIdentity::of(where->path).value_or(FileIdentity{});
            }
        }
        if (opened && !entry.metrics) {
            entry.metrics = opened->metrics;
            measuredAnew = true;
        }
    }
    void useText(const TextKey& key, const FontFiles& files, const std::vector<double>& advances, bool anew) {
        // Bounded, for a start whose first screen never goes out (no page came).
        if (!recording || (used.size() >= kMostTexts && !used.contains(key))) return;
        useFace(*files.primary, key.primary, nullptr);
        useFace(*files.fallback, key.fallback, nullptr);
        used[key] = advances;
        measuredAnew = measuredAnew || anew;
    }
};

StartRecord::TextKey textKey(const FontFiles& files, const Font& font, const std::string& text) {
    auto primary = locate(*files.primary), fallback = locate(*files.fallback);
    return {faceKey(primary->path, files.primary->faceIndex), faceKey(fallback->path, files.fallback->faceIndex),
            files.syntheticBold, font.size(), text};
}

Shaped shape(const std::string& text, const Font& font) {
    Shaped out;
    out.cps = decode(text);
    out.advance.assign(out.cps.size(), 0);
    if (out.cps.empty()) return out;
    auto& cache = FaceCache::shared();
    std::lock_guard lock(cache.mutex);
    const FontFiles files = filesFor(font);
    auto& record = StartRecord::shared();
    std::optional<StartRecord::TextKey> key;
    if (record.active()) {
        key = textKey(files, font, text);
        if (auto it = record.known.find(*key); it != record.known.end() && it->second.size() == out.advance.size()) {
            out.advance = it->second;
            record.useText(*key, files, out.advance, false);
            return out;
        }
    }
    const HarfBuzz& api = harfBuzz();
    Faces faces{&cache.face(*files.primary), files.fallback};
    const double boldExtra = files.syntheticBold ? font.size() / 24.0 : 0;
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

        hb_buffer_t* buf = api.buffer_create();
        api.buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                            static_cast<int>(end - start));
        api.buffer_guess_segment_properties(buf);
        api.shape(face->hb, buf, nullptr, 0);
        unsigned n = 0;
        hb_glyph_info_t* info = api.buffer_get_glyph_infos(buf, &n);
        hb_glyph_position_t* pos = api.buffer_get_glyph_positions(buf, &n);
        const double scale = font.size() / face->metrics.upem;
        for (unsigned g = 0; g < n; ++g) {
            auto it = indexOfOffset.find(info[g].cluster);
            if (it == indexOfOffset.end()) continue;
            char32_t cp = out.cps[it->second].cp;
            if (isNewline(cp)) continue;
            out.advance[it->second] += pos[g].x_advance * scale + (isSpace(cp) ? 0 : boldExtra);
        }
        api.buffer_destroy(buf);
        i = j;
    }
    if (key) record.useText(*key, files, out.advance, true);
    return out;
}

// The metrics of a font's primary face: as the last start read them, or from the face.
FaceMetrics primaryMetrics(const Font& font) {
    auto& cache = FaceCache::shared();
    std::lock_guard lock(cache.mutex);
    const FontFile& file = *filesFor(font).primary;
    auto& record = StartRecord::shared();
    if (!record.active()) return cache.face(file).metrics;
    const std::string key = faceKey(locate(file)->path, file.faceIndex);
    if (auto it = record.knownFaces.find(key); it != record.knownFaces.end() && it->second.metrics) {
        record.useFace(file, key, nullptr);
        return *it->second.metrics;
    }
    const Face& face = cache.face(file);
    record.useFace(file, key, &face);
    return face.metrics;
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
    return cache.file(path);
}

Font::FileInfo Font::fileInfo() const {
    const FontFile& f = isPhonetic() ? (bold_ ? kIpaBold : kIpa) : kCjk;
    auto path = locate(f)->path;
    auto local = installedName(f, path);
    return {std::move(path), f.faceIndex, bold_ && !isPhonetic(), f.family, std::move(local)};
}

double Font::lineHeight() const {
    const FaceMetrics m = primaryMetrics(*this);
    return m.height * size_ / m.upem;
}

double Font::ascender() const {
    const FaceMetrics m = primaryMetrics(*this);
    return m.ascender * size_ / m.upem;
}

double Font::descender() const {
    const FaceMetrics m = primaryMetrics(*this);
    return m.descender * size_ / m.upem;
}

double TextMeasure::lineWidth(const std::string& text, const Font& font) {
    Shaped s = shape(text, font);
    return widthOf(s, 0, trimEnd(s, 0, s.cps.size()));
}

namespace {

// The end of the start: what it measured goes to the file, when it measured anything anew.
void finishStart() {
    StartMeasures kept;
    fs::path file;
    {
        std::lock_guard lock(FaceCache::shared().mutex);
        auto& record = StartRecord::shared();
        if (!record.recording) return;
        record.recording = false;
        if (!record.measuredAnew || !record.program) return;
        // Loaded already: measuring anew loads it.
        const HarfBuzz& api = harfBuzz();
        if (!api.file) return;
        kept.program = *record.program;
        kept.engine = api.path;
        kept.engineFile = *api.file;
        std::map<std::string, std::uint32_t> indexOf;
        for (const auto& [key, face] : record.usedFaces) {
            indexOf[key] = static_cast<std::uint32_t>(kept.faces.size());
            kept.faces.push_back(face);
        }
        for (const auto& [key, advances] : record.used)
            kept.texts.push_back(
                {indexOf.at(key.primary), indexOf.at(key.fallback), key.syntheticBold, key.size, key.text, advances});
        file = record.file;
        record.used.clear();
        record.usedFaces.clear();
    }
    // A cache: a file lost to a power cut costs the next start only the engine's load.
    os::writeFileAtomically(file, kept.bytes(), os::Durability::UntilPowerCuts);
}

}  // namespace

void TextMeasure::keepStartMeasurements(const fs::path& file) {
    {
        std::lock_guard lock(FaceCache::shared().mutex);
        auto& record = StartRecord::shared();
        record.file = file;
        record.program = FileIdentity::of("/proc/self/exe");
        auto bytes = os::readWholeFile(file);
        auto last = bytes ? StartMeasures::read(*bytes) : std::nullopt;
        if (last && record.program && last->stillHolds(*record.program)) {
            for (const auto& face : last->faces) record.knownFaces[faceKey(face.path, face.index)] = face;
            for (auto& t : last->texts) {
                const auto& primary = last->faces[t.primary];
                const auto& fallback = last->faces[t.fallback];
                record.known[{faceKey(primary.path, primary.index), faceKey(fallback.path, fallback.index), t.syntheticBold,
                              t.size, std::move(t.text)}] = std::move(t.advances);
            }
        }
        record.recording = true;
    }
    os::startGate::whenOpen([] {
        finishStart();
        // Then the engine and the usual face, for the first text no start measured before.
        try {
            harfBuzz();
            std::lock_guard lock(FaceCache::shared().mutex);
            FaceCache::shared().face(kCjk);
        } catch (const std::exception&) {
            // The first measurement that needs them loads them again and says what fails.
        }
    });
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
        const FontFile* primary;  // where the faces are found is known by the bundle's folder
        const FontFile* fallback;
        std::uint64_t bundleVersion;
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
    const FontFiles files = filesFor(font);
    LayoutMemo::Key key{text,
                        font.name(),
                        font.size(),
                        maxWidth,
                        maxHeight,
                        font.bold(),
                        maxLines,
                        mode,
                        files.primary,
                        files.fallback,
                        os::Bundle::resourcePathVersion()};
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
