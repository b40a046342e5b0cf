/*
 * Turns StartMeasures into a flat byte string and back, and checks whether the recorded program,
 * engine library and font files are unchanged. Writer appends fixed-width values in the host's
 * byte order and length-prefixed strings. Reader consumes the same layout in the same order and
 * keeps a failure flag, so one short or bad read makes the whole parse fail. read accepts only one
 * complete record whose face indexes are in range, and FileIdentity::of supplies the stat-based
 * identities that bytes stores and stillHolds compares.
 */
#include "platform/ui/StartMeasures.h"

#include <sys/stat.h>

#include <cstring>

namespace ui {

namespace {

// Changed whenever what is kept or how it is measured changes: an older file is then not read.
constexpr std::string_view kMagic = "qbank start measures 1\n";

// Values are copied as raw memory, so a file is only readable on a machine with the same byte
// order and double layout.
class Writer {
public:
    void u64(std::uint64_t v) { raw(&v, sizeof v); }
    void u32(std::uint32_t v) { raw(&v, sizeof v); }
    void f64(double v) { raw(&v, sizeof v); }
    void str(std::string_view s) {
        // A 4-byte length, then the bytes with no terminator.
        u32(static_cast<std::uint32_t>(s.size()));
        out_.append(s);
    }
    void file(const FileIdentity& f) {
        // Five 8-byte values in fixed order, 40 bytes, matching kIdentityBytes.
        for (auto v : {f.device, f.inode, f.size, f.modifiedNs, f.changedNs}) u64(v);
    }
    std::string take() { return std::move(out_); }

private:
    void raw(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    std::string out_;
};

// Reads what Writer wrote; once anything is missing every later read fails too.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return ok_; }
    // False after any failure, even when no bytes remain.
    bool atEnd() const { return ok_ && in_.empty(); }
    std::uint64_t u64() { return raw<std::uint64_t>(); }
    std::uint32_t u32() { return raw<std::uint32_t>(); }
    double f64() { return raw<double>(); }
    std::string str() {
        const std::uint32_t n = u32();
        // The length is checked against the bytes left before copying, so a corrupt length cannot
        // cause a huge allocation.
        if (!ok_ || n > in_.size()) return fail<std::string>();
        std::string s(in_.substr(0, n));
        in_.remove_prefix(n);
        return s;
    }
    FileIdentity file() {
        FileIdentity f;
        for (auto* v : {&f.device, &f.inode, &f.size, &f.modifiedNs, &f.changedNs}) *v = u64();
        return f;
    }
    // A count of items of at least itemBytes each: never more than the bytes left could hold.
    std::uint32_t count(size_t itemBytes) {
        const std::uint32_t n = u32();
        // Example: with 100 bytes left and items of 8 bytes, any count above 12 fails.
        if (ok_ && n > in_.size() / itemBytes) return fail<std::uint32_t>();
        return n;
    }
    bool expect(std::string_view what) {
        // A shorter input yields a shorter prefix, which fails the comparison.
        if (!ok_ || in_.substr(0, what.size()) != what) return fail<bool>();
        in_.remove_prefix(what.size());
        return true;
    }

private:
    template <class T>
    T raw() {
        if (!ok_ || in_.size() < sizeof(T)) return fail<T>();
        T v;
        // memcpy reads from any alignment in the buffer.
        std::memcpy(&v, in_.data(), sizeof v);
        in_.remove_prefix(sizeof v);
        return v;
    }
    template <class T>
    T fail() {
        ok_ = false;
        // A failed read yields a zero value; callers rely on ok() or atEnd() rather than on
        // values.
        return T{};
    }
    std::string_view in_;
    bool ok_ = true;
};

constexpr size_t kIdentityBytes = 5 * 8;

}  // namespace

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& path) {
    struct stat st {};
    // A missing file gives nullopt, which never equals a stored identity.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    auto ns = [](const timespec& t) {
        // Example: 2 s and 5 ns give 2000000005.
        return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
    };
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

std::string StartMeasures::bytes() const {
    Writer w;
    w.str(kMagic);
    w.file(program);
    w.str(engine);
    w.file(engineFile);
    w.u32(static_cast<std::uint32_t>(faces.size()));
    for (const auto& f : faces) {
        w.str(f.path);
        w.u32(static_cast<std::uint32_t>(f.index));
        w.file(f.file);
        w.u32(f.metrics ? 1 : 0);
        // Metrics are always written, as defaults when absent, so every face has the same fixed
        // tail that read's minimum size counts on.
        const FaceMetrics m = f.metrics.value_or(FaceMetrics{});
        for (double v : {m.upem, m.ascender, m.descender, m.height}) w.f64(v);
    }
    w.u32(static_cast<std::uint32_t>(texts.size()));
    for (const auto& t : texts) {
        w.u32(t.primary);
        w.u32(t.fallback);
        w.u32(t.syntheticBold ? 1 : 0);
        w.f64(t.size);
        w.str(t.text);
        w.u32(static_cast<std::uint32_t>(t.advances.size()));
        for (double a : t.advances) w.f64(a);
    }
    return w.take();
}

std::optional<StartMeasures> StartMeasures::read(std::string_view bytes) {
    Reader r(bytes);
    StartMeasures m;
    // The magic was written with str, so its length comes first and is checked before its bytes.
    if (r.u32() != kMagic.size() || !r.expect(kMagic)) return std::nullopt;
    m.program = r.file();
    m.engine = r.str();
    m.engineFile = r.file();
    // Smallest face: empty path (4), index 4, identity 40, flag 4 and four doubles 32, 84 bytes in
    // all.
    const std::uint32_t faces = r.count(4 + 4 + kIdentityBytes + 4 + 4 * 8);
    // Loops stop at the first failure; the failure flag then makes atEnd reject the record.
    for (std::uint32_t i = 0; r.ok() && i < faces; ++i) {
        Face f;
        f.path = r.str();
        f.index = static_cast<int>(r.u32());
        f.file = r.file();
        const bool hasMetrics = r.u32() != 0;
        FaceMetrics metrics;
        for (double* v : {&metrics.upem, &metrics.ascender, &metrics.descender, &metrics.height}) *v = r.f64();
        if (hasMetrics) f.metrics = metrics;
        m.faces.push_back(std::move(f));
    }
    // Smallest text: three u32 (12), size 8, an empty text's length 4 and an advance count 4, 28
    // bytes in all.
    const std::uint32_t texts = r.count(4 * 3 + 8 + 4 + 4);
    for (std::uint32_t i = 0; r.ok() && i < texts; ++i) {
        Text t;
        t.primary = r.u32();
        t.fallback = r.u32();
        t.syntheticBold = r.u32() != 0;
        t.size = r.f64();
        t.text = r.str();
        const std::uint32_t n = r.count(8);
        for (std::uint32_t k = 0; r.ok() && k < n; ++k) t.advances.push_back(r.f64());
        // All faces are read before any text, so this checks against the full face list.
        if (t.primary >= m.faces.size() || t.fallback >= m.faces.size()) return std::nullopt;
        m.texts.push_back(std::move(t));
    }
    // Trailing bytes or any failed read reject the whole record.
    if (!r.atEnd()) return std::nullopt;
    return m;
}

bool StartMeasures::stillHolds(const FileIdentity& thisProgram) const {
    // An empty engine path is rejected, as is a missing or changed engine file.
    if (program != thisProgram || engine.empty() || FileIdentity::of(engine) != engineFile) return false;
    for (const auto& f : faces)
        if (FileIdentity::of(f.path) != f.file) return false;
    return true;
}

}  // namespace ui
