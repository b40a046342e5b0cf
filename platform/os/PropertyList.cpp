/*
 * Converts between property lists and os::Value through libplist. Before libplist sees the input,
 * it refuses anything that could abort the library, overflow its recursion or expand into a huge
 * tree. parse screens the bytes: nesting and NUL checks for XML, trailer-driven shape and UTF-16
 * NUL checks for binary. It then lets libplist build a tree, which toValue walks. serialize writes
 * XML made only of texts, integers, booleans, arrays and dictionaries in one pass through
 * XmlWriter, and uses fromValue plus libplist for anything else and for binary output; both tree
 * walks stop past kMaxDepth levels.
 */
#include "platform/os/PropertyList.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <plist/plist.h>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/Encoding.h"

namespace os {

namespace {

// Dates in a property list count from 2001-01-01 00:00:00 UTC.
constexpr double kEpoch2001 = 978307200.0;
// Deeper nesting than any real list would have; guards the recursion against hostile files.
constexpr int kMaxDepth = 256;

// Deleter for PlistPtr, so a libplist tree is freed on every early return; a null tree is skipped.
struct PlistFree {
    void operator()(plist_t p) const {
        if (p) plist_free(p);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Converts a libplist node into a Value depth-first. Any node it cannot represent makes the whole
// result nothing rather than a partial value: an unknown type, a non-UTF-8 string or key, or
// nesting past kMaxDepth.
std::optional<Value> toValue(plist_t node, int depth) {
    if (!node || depth > kMaxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            // Stored as 64 bits; negative integers come back in two's complement.
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // Example: -1 is stored as 0xFFFFFFFFFFFFFFFF, read as that unsigned value and cast
            // back to -1.
            return Value(static_cast<long long>(static_cast<std::int64_t>(u)));
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            // UIDs become plain integers, so writing the Value back gives an integer node, not a
            // UID.
            return Value(static_cast<long long>(static_cast<std::int64_t>(u)));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            char* s = nullptr;
            if (plist_get_node_type(node) == PLIST_STRING)
                plist_get_string_val(node, &s);
            else
                plist_get_key_val(node, &s);
            // A missing string is taken as empty text; the buffer from libplist is released with
            // free.
            std::string text = s ? s : "";
            std::free(s);
            // Text that is not UTF-8 (high bytes in a binary list's ASCII string) would be
            // written back as a list nothing reads.
            if (!isUtf8(text)) return std::nullopt;
            return Value(std::move(text));
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t len = 0;
            plist_get_data_val(node, &bytes, &len);
            // A null buffer gives empty data whatever len says.
            os::Data d(reinterpret_cast<std::uint8_t*>(bytes), reinterpret_cast<std::uint8_t*>(bytes) + (bytes ? len : 0));
            std::free(bytes);
            return Value(std::move(d));
        }
        case PLIST_DATE: {
            // libplist splits the stored seconds into whole seconds truncated toward zero and a
            // fraction without sign, so before the epoch the fraction counts backwards. (Within
            // the one second before the epoch the sign is lost; no real list holds such a date.)
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // Example: a stored -1.25 arrives as sec -1 and usec 250000 and is rebuilt as
            // kEpoch2001 - 1.25; a stored 2.5 arrives as 2 and 500000.
            double fraction = usec / 1e6;
            return Value(os::Date{kEpoch2001 + sec + (sec < 0 ? -fraction : fraction)});
        }
        case PLIST_ARRAY: {
            Value::Array items;
            uint32_t n = plist_array_get_size(node);
            items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                auto item = toValue(plist_array_get_item(node, i), depth + 1);
                // One failed element fails the whole array.
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
            return Value(std::move(items));
        }
        case PLIST_DICT: {
            Value::Object members;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            if (!it) return std::nullopt;
            bool ok = true;
            for (;;) {
                char* key = nullptr;
                plist_t val = nullptr;
                // The iterator yields a null value at the end; the key from that last call is
                // still freed.
                plist_dict_next_item(node, it, &key, &val);
                if (!val) {
                    std::free(key);
                    break;
                }
                auto v = toValue(val, depth + 1);
                // A failed value, a missing key or a non-UTF-8 key stops the loop; ok carries the
                // failure past the frees of key and iterator.
                if (!v || !key || !isUtf8(key))
                    ok = false;
                else
                    members[key] = std::move(*v);
                std::free(key);
                if (!ok) break;
            }
            std::free(it);
            if (!ok) return std::nullopt;
            return Value(std::move(members));
        }
        default: return std::nullopt;
    }
}

// Builds a libplist node for a Value; nullptr means the value cannot be written. Each container
// level passes that nullptr upward, and its PlistPtr frees what it had built so far.
plist_t fromValue(const Value& v, int depth) {
    if (depth > kMaxDepth) return nullptr;
    switch (v.type()) {
        case Value::Type::None:
        // Property lists have no null, so None and Null fail the whole value.
        case Value::Type::Null: return nullptr;
        case Value::Type::Bool: return plist_new_bool(v.boolValue() ? 1 : 0);
        // Integers are stored as their unsigned bit pattern; toValue casts them back, so negative
        // numbers round-trip.
        case Value::Type::Int: return plist_new_uint(static_cast<uint64_t>(v.intValue()));
        case Value::Type::Real: return plist_new_real(v.doubleValue());
        case Value::Type::String: return isUtf8(v.str()) ? plist_new_string(v.str().c_str()) : nullptr;
        case Value::Type::Data: {
            const auto& d = v.data();
            return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
        }
        case Value::Type::Date: {
            double rel = v.date().secondsSince1970 - kEpoch2001;
            if (!std::isfinite(rel)) return nullptr;
            // Example: rel -1.25 gives whole -2, usec 750000 and sec -2, so sec plus the fraction
            // still make -1.25.
            double whole = std::floor(rel);
            // The seconds must fit the int32 that plist_new_date takes.
            if (whole < INT32_MIN || whole > INT32_MAX) return nullptr;
            auto usec = static_cast<int32_t>(std::llround((rel - whole) * 1e6));
            auto sec = static_cast<int32_t>(whole);
            // Example of the carry: rel 5.9999996 rounds to usec 1000000, which becomes sec 6 and
            // usec 0.
            if (usec >= 1000000) {
                // Carrying past INT32_MAX would overflow, so that date is refused.
                if (sec == INT32_MAX) return nullptr;
                ++sec;
                usec -= 1000000;
            }
            // Note: libplist 2.2 asserts when a date node it made itself is read back, so a
            // made node is only ever serialized, never inspected.
            return plist_new_date(sec, usec);
        }
        case Value::Type::Array: {
            PlistPtr arr(plist_new_array());
            for (const auto& e : v.items()) {
                plist_t item = fromValue(e, depth + 1);
                // A failed element abandons the array; arr frees what was already appended.
                if (!item) return nullptr;
                plist_array_append_item(arr.get(), item);
            }
            return arr.release();
        }
        case Value::Type::Object: {
            PlistPtr dict(plist_new_dict());
            for (const auto& [k, e] : v.members()) {
                // None members are omitted rather than failing, unlike None in an array.
                if (e.isNone()) continue;
                if (!isUtf8(k)) return nullptr;
                plist_t item = fromValue(e, depth + 1);
                if (!item) return nullptr;
                plist_dict_set_item(dict.get(), k.c_str(), item);
            }
            return dict.release();
        }
    }
    return nullptr;
}

// libplist's parsers recurse once per nesting level and a binary list may share one object
// from many places, so a hostile file could exhaust the stack or expand into an enormous tree.
// These checks refuse such input before libplist sees it.

bool xmlNestingWithinLimit(std::string_view s) {
    // Counts open elements by scanning tags, without parsing the XML. Comments, CDATA, processing
    // instructions and declarations are skipped whole, so a '<' inside them is not counted.
    // Closing tags lower the depth and self-closing tags leave it unchanged. An unterminated skip
    // ends the scan as if the text ended there.
    int depth = 0;
    size_t i = 0;
    auto skipPast = [&](std::string_view end) {
        size_t e = s.find(end, i);
        i = e == std::string_view::npos ? s.size() : e + end.size();
    };
    while ((i = s.find('<', i)) != std::string_view::npos) {
        std::string_view rest = s.substr(i);
        if (rest.starts_with("<!--"))
            skipPast("-->");
        else if (rest.starts_with("<![CDATA["))
            skipPast("]]>");
        else if (rest.starts_with("<?"))
            skipPast("?>");
        else if (rest.starts_with("<!"))
            skipPast(">");
        else if (rest.starts_with("</")) {
            --depth;
            skipPast(">");
        } else {
            size_t e = s.find('>', i);
            if (e == std::string_view::npos) return true;  // truncated: libplist refuses it
            // e lies past i because s[i] is '<', so s[e - 1] is in range; a '/' before '>' marks a
            // self-closing tag such as <true/>. The limit is kMaxDepth + 1 because the outer plist
            // element adds one level.
            if (s[e - 1] != '/' && ++depth > kMaxDepth + 1) return false;
            i = e + 1;
        }
    }
    return true;
}

// Reads width bytes starting at at as an unsigned big-endian number; widths up to 8 fit. Example:
// bytes 01 02 with width 2 give 258.
std::uint64_t readBigEndian(std::string_view s, size_t at, size_t width) {
    std::uint64_t v = 0;
    for (size_t k = 0; k < width; ++k) v = (v << 8) | static_cast<unsigned char>(s[at + k]);
    return v;
}

// Walks the binary list's object graph from its top object without building it, counting every
// visit, so a shared object counts once per reference to it. More than kMaxVisits visits, or a
// path deeper than kMaxDepth, refuses the list. The 32-byte trailer gives the offset width at byte
// 6 and the reference width at byte 7. It then gives the object count, top object and offset-table
// start as 8-byte numbers.
bool binaryShapeWithinLimits(std::string_view s) {
    constexpr size_t kTrailer = 32;
    constexpr std::uint64_t kMaxVisits = 1000000;
    // The 8-byte header plus the trailer is the least a list can hold.
    if (s.size() < 8 + kTrailer) return false;
    size_t t = s.size() - kTrailer;
    size_t offsetSize = static_cast<unsigned char>(s[t + 6]);
    size_t refSize = static_cast<unsigned char>(s[t + 7]);
    std::uint64_t count = readBigEndian(s, t + 8, 8);
    std::uint64_t top = readBigEndian(s, t + 16, 8);
    std::uint64_t table = readBigEndian(s, t + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || top >= count) return false;
    // The offset table must start before the trailer and hold count entries of offsetSize bytes;
    // dividing rather than multiplying keeps the product from overflowing. Example: with t 100,
    // table 90 and offsetSize 2, at most 5 objects fit.
    if (table >= t || count > (t - table) / offsetSize) return false;

    auto offsetOf = [&](std::uint64_t obj) -> std::uint64_t { return readBigEndian(s, table + obj * offsetSize, offsetSize); };
    struct Item {
        std::uint64_t obj;
        int depth;
    };
    std::vector<Item> stack{{top, 0}};
    std::uint64_t visits = 0;
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        if (++visits > kMaxVisits || it.depth > kMaxDepth) return false;
        std::uint64_t off = offsetOf(it.obj);
        // Every object must lie between the header and the trailer.
        if (off < 8 || off >= t) return false;
        unsigned marker = static_cast<unsigned char>(s[off]);
        // The high nibble is the object kind; only the three container kinds are followed, and
        // kind 0xD carries two references per entry.
        unsigned kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) continue;  // not a container
        std::uint64_t n = marker & 0xF;
        size_t at = off + 1;
        // A low nibble of 0xF means the count follows as an integer object whose low nibble k
        // gives 2^k bytes; marker 0x11, for instance, means a 2-byte count.
        if (n == 0xF) {
            if (at >= t) return false;
            unsigned intMarker = static_cast<unsigned char>(s[at]);
            if ((intMarker >> 4) != 0x1 || (intMarker & 0xF) > 3) return false;
            size_t width = size_t{1} << (intMarker & 0xF);
            if (at + 1 + width > t) return false;
            n = readBigEndian(s, at + 1, width);
            at += 1 + width;
        }
        std::uint64_t refs = kind == 0xD ? n * 2 : n;
        // Both the count and the block of references must fit before the trailer, checked by
        // division so large counts cannot overflow.
        if (n > t || refs > (t - at) / refSize) return false;
        for (std::uint64_t k = 0; k < refs; ++k) {
            std::uint64_t ref = readBigEndian(s, at + k * refSize, refSize);
            if (ref >= count) return false;
            stack.push_back({ref, it.depth + 1});
            // The pending stack is capped as well, since a wide container pushes all its
            // references before any of them is visited.
            if (stack.size() > kMaxVisits) return false;
        }
    }
    return true;
}

// libplist 2.2 asserts (aborts the process) on a UTF-16 string or key holding U+0000, so such a
// list is refused here. ASCII strings with NUL pass through it safely.
bool binaryHasNulInUtf16(std::string_view s) {
    // Scans every entry of the offset table, not only those reachable from the top, for kind 0x6
    // strings. Their length counts 2-byte units, and it reports whether any unit is zero.
    // Malformed entries are skipped rather than refused.
    constexpr size_t kTrailer = 32;
    size_t t = s.size() - kTrailer;  // the shape check made sure the trailer is there
    size_t offsetSize = static_cast<unsigned char>(s[t + 6]);
    std::uint64_t count = readBigEndian(s, t + 8, 8);
    std::uint64_t table = readBigEndian(s, t + 24, 8);
    for (std::uint64_t obj = 0; obj < count; ++obj) {
        std::uint64_t off = readBigEndian(s, table + obj * offsetSize, offsetSize);
        if (off < 8 || off >= t) continue;  // libplist refuses such a list by itself
        unsigned marker = static_cast<unsigned char>(s[off]);
        if ((marker >> 4) != 0x6) continue;
        std::uint64_t n = marker & 0xF;
        size_t at = off + 1;
        if (n == 0xF) {
            if (at >= t) continue;
            unsigned intMarker = static_cast<unsigned char>(s[at]);
            if ((intMarker >> 4) != 0x1 || (intMarker & 0xF) > 3) continue;
            size_t width = size_t{1} << (intMarker & 0xF);
            if (at + 1 + width > t) continue;
            n = readBigEndian(s, at + 1, width);
            at += 1 + width;
        }
        // Example: n 3 needs 6 bytes before the trailer; the division keeps 2 * n from
        // overflowing.
        if (n > (t - at) / 2) continue;
        for (std::uint64_t k = 0; k < n; ++k)
            if (s[at + 2 * k] == 0 && s[at + 2 * k + 1] == 0) return true;
    }
    return false;
}

// The XML libplist writes, for values of texts, integers, booleans, arrays and dictionaries, in
// one pass: building libplist's tree first costs several times the write for a list of a
// thousand records, as the resume point is after every answer. Anything else (reals, dates,
// data, texts with control characters) is left to libplist.
using Xml = PropertyList::XmlWriter::Status;

// Head and tail of the document, written around the value as libplist's XML has them.
constexpr std::string_view kXmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kXmlTail = "</plist>\n";

// Feeds a Value to the writer depth-first. Refused marks what fromValue would refuse too (None,
// Null, too deep, non-UTF-8 text), so serialize gives nothing. Other marks the kinds left to
// libplist (reals, dates, data), so serialize falls back to it.
void xmlOf(const Value& v, int depth, PropertyList::XmlWriter& w) {
    if (depth > kMaxDepth) return w.fail(Xml::Refused);
    switch (v.type()) {
        case Value::Type::None:
        case Value::Type::Null: return w.fail(Xml::Refused);
        case Value::Type::Bool: return w.boolean(v.boolValue());
        case Value::Type::Int: return w.integer(v.intValue());
        case Value::Type::String: return w.text(v.str());
        case Value::Type::Array:
            w.beginArray();
            for (const auto& e : v.items()) {
                // Stops at the first failure; the containers left open no longer matter once the
                // status is not Written.
                if (w.status() != Xml::Written) return;
                xmlOf(e, depth + 1, w);
            }
            return w.endArray();
        case Value::Type::Object:
            w.beginDict();
            for (const auto& [k, e] : v.members()) {
                if (w.status() != Xml::Written) return;
                // None members are left out, as fromValue does.
                if (e.isNone()) continue;
                w.key(k);
                xmlOf(e, depth + 1, w);
            }
            return w.endDict();
        default: return w.fail(Xml::Other);
    }
}

}  // namespace

std::optional<Value> PropertyList::parse(std::string_view bytes) {
    // plist_from_memory takes a 32-bit length, so larger input is refused rather than cut short.
    if (bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
    // Binary is recognized by its bplist00 header; anything else is screened as XML. The ||
    // short-circuits, so binaryHasNulInUtf16 runs only once the shape check has confirmed the
    // trailer.
    bool binary = bytes.starts_with("bplist00");
    // XML text may not hold NUL at all, and libplist aborts on a key or string holding one.
    if (binary ? !binaryShapeWithinLimits(bytes) || binaryHasNulInUtf16(bytes)
               : !xmlNestingWithinLimit(bytes) || bytes.find('\0') != std::string_view::npos)
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    PlistPtr guard(root);
    // A null root means libplist could not parse the input; guard frees the tree once toValue has
    // copied it out.
    if (!root) return std::nullopt;
    return toValue(root, 0);
}

std::optional<Value> PropertyList::read(const std::filesystem::path& path) {
    auto bytes = readWholeFile(path);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

std::optional<std::string> PropertyList::serialize(const Value& value, Format format) {
    // For XML, the one-pass writer is tried first: Written gives its text, Refused gives nothing,
    // and Other falls through to libplist's own writer. Binary output always goes through
    // libplist.
    if (format == Format::Xml) {
        XmlWriter w;
        xmlOf(value, 0, w);
        switch (w.status()) {
            case Xml::Written: return w.finish();
            case Xml::Refused: return std::nullopt;
            case Xml::Other: break;
        }
    }
    PlistPtr root(fromValue(value, 0));
    if (!root) return std::nullopt;
    char* out = nullptr;
    uint32_t len = 0;
    if (format == Format::Binary)
        plist_to_bin(root.get(), &out, &len);
    else
        plist_to_xml(root.get(), &out, &len);
    // No output buffer means libplist could not write the tree.
    if (!out) return std::nullopt;
    // The text is copied before the buffer goes back to the matching libplist free.
    std::string text(out, len);
    if (format == Format::Binary)
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    return text;
}

bool PropertyList::write(const Value& value, const std::filesystem::path& path, Format format) {
    auto bytes = serialize(value, format);
    return bytes && writeFileAtomically(path, *bytes);
}

// The head is written at construction, so out_ always starts with it.
PropertyList::XmlWriter::XmlWriter() : out_(kXmlHead) {}

void PropertyList::XmlWriter::fail(Status s) {
    // Only the first failure is kept; a later one cannot change Refused into Other or back.
    if (status_ == Status::Written) status_ = s;
}

void PropertyList::XmlWriter::indent(size_t n) { out_.append(n, '\t'); }

// An array's element stands on its own line; a dictionary's value follows its key's line.
void PropertyList::XmlWriter::beforeValue() {
    // Inside a dictionary, key() has already written the indentation; a top-level value needs
    // none. An array's opening tag waits for its first element, so an empty array can be written
    // as <array/>.
    if (open_.empty() || open_.back().dict) return;
    if (!open_.back().any) out_.append("<array>\n");
    open_.back().any = true;
    indent(open_.size());
}

void PropertyList::XmlWriter::afterValue() {
    // A top-level value gets its newline from finish instead.
    if (!open_.empty()) out_.push_back('\n');
}

void PropertyList::XmlWriter::escaped(std::string_view text) {
    // Copies the text with &, < and > turned into entities, appending each plain run between them
    // in one call. A control character other than tab or newline gives Other and leaves the text
    // to libplist. Text that is not UTF-8 gives Refused, checked after writing since the output no
    // longer matters then.
    if (status_ != Status::Written) return;
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::string_view entity;
        if (c == '&')
            entity = "&amp;";
        else if (c == '<')
            entity = "&lt;";
        else if (c == '>')
            entity = "&gt;";
        else if (c < 0x20 && c != '\t' && c != '\n')
            return fail(Status::Other);
        else
            continue;
        out_.append(text.substr(plain, i - plain)).append(entity);
        plain = i + 1;
    }
    out_.append(text.substr(plain));
    if (!isUtf8(text)) fail(Status::Refused);
}

void PropertyList::XmlWriter::beginArray() {
    beforeValue();
    // Neither an opening tag nor any element has been written yet.
    open_.push_back({false, false});
}

void PropertyList::XmlWriter::beginDict() {
    beforeValue();
    open_.push_back({true, false});
}

// Both ends close whatever is on top of the stack; the tag written follows what was begun, not
// which end was called.
void PropertyList::XmlWriter::endArray() { endDict(); }

void PropertyList::XmlWriter::endDict() {
    if (open_.empty()) return fail(Status::Refused);
    Open o = open_.back();
    open_.pop_back();
    // Example: an empty dictionary comes out as <dict/>, while one with keys closes with </dict>
    // on its own line at the parent's indentation.
    if (o.any) {
        indent(open_.size());
        out_.append(o.dict ? "</dict>" : "</array>");
    } else {
        out_.append(o.dict ? "<dict/>" : "<array/>");
    }
    afterValue();
}

void PropertyList::XmlWriter::key(std::string_view k) {
    // A key outside a dictionary is refused.
    if (open_.empty() || !open_.back().dict) return fail(Status::Refused);
    // Example: for {a: 1} at the top, this writes <dict>, a newline, a tab, <key>a</key>, a
    // newline and a tab, and integer() then adds <integer>1</integer>.
    if (!open_.back().any) out_.append("<dict>\n");
    open_.back().any = true;
    indent(open_.size());
    out_.append("<key>");
    escaped(k);
    out_.append("</key>\n");
    indent(open_.size());
}

void PropertyList::XmlWriter::text(std::string_view s) {
    beforeValue();
    out_.append("<string>");
    escaped(s);
    out_.append("</string>");
    afterValue();
}

void PropertyList::XmlWriter::integer(std::int64_t i) {
    beforeValue();
    out_.append("<integer>").append(std::to_string(i)).append("</integer>");
    afterValue();
}

void PropertyList::XmlWriter::boolean(bool b) {
    beforeValue();
    out_.append(b ? "<true/>" : "<false/>");
    afterValue();
}

std::string PropertyList::XmlWriter::finish() {
    // Example: a top-level integer 5 gives the head, <integer>5</integer>, a newline and the tail.
    // Containers still open mark the status Refused.
    if (!open_.empty()) fail(Status::Refused);
    return std::move(out_.append("\n").append(kXmlTail));
}

}  // namespace os
