/*
 * A tagged value (null, bool, integer, real, text, data, date, array, object) with lenient
 * conversions between kinds. JSON is read through nlohmann's SAX interface straight into Values.
 * It is written either through an nlohmann tree (pretty) or by a direct compact writer that
 * follows the same mapping. Reference accessors of the wrong kind return shared empty constants
 * instead of throwing, and the mutable accessors turn the value into the kind asked for. Parsing
 * refuses nesting past kMaxDepth, and jsonDepthWithin gives a bracket count for raw text.
 */
#include "platform/os/Value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/os/Crypto.h"

namespace os {

namespace {

// Shared empties returned by the reference accessors and operator[] for a value of another kind,
// so a caller always gets a valid reference.
const std::string kEmptyString;
const Value::Array kEmptyArray;
const Value::Object kEmptyObject;
const os::Data kEmptyData;
const Value kNone;

bool iequals(std::string_view a, std::string_view b) {
    // ASCII-only, byte by byte; different lengths never match, so iequals("ye", "yes") is false.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string formatReal(double d) {
    // Whole numbers below 1e15 in size print as integers: 3.0 gives "3" and -2.0 gives "-2".
    // Fractions, huge values and non-finite ones go through nlohmann's dump.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
    nlohmann::json j = d;
    return j.dump();
}

std::string isoDate(double secs) {
    // Floors rather than truncates, so -0.5 seconds maps to one second before the epoch; the text
    // is UTC, through gmtime_r.
    std::time_t t = static_cast<std::time_t>(std::floor(secs));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Deeper nesting than any reply or list of ours is refused: the conversions recurse.
constexpr int kMaxDepth = 256;

// Builds the Value while nlohmann's parser reads the text (no DOM in between). Object keys that
// repeat keep their last value, as the parser's own DOM does; nesting deeper than kMaxDepth stops
// the parse.
class ValueBuilder {
public:
    using json = nlohmann::json;

    // Holds the whole parse, filled in place through slot() as values arrive.
    Value result;

    // A callback that returns false makes sax_parse stop and report failure.
    bool null() { return put(Value::null()); }
    bool boolean(bool b) { return put(Value(b)); }
    bool number_integer(json::number_integer_t i) { return put(Value(static_cast<std::int64_t>(i))); }
    bool number_unsigned(json::number_unsigned_t u) {
        // Unsigned numbers that fit keep integer form. Larger ones, up to 2^64 - 1, become reals
        // and may lose their last digits.
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return put(Value(static_cast<std::int64_t>(u)));
        return put(Value(static_cast<double>(u)));
    }
    bool number_float(json::number_float_t d, const json::string_t&) { return put(Value(d)); }
    bool string(json::string_t& s) { return put(Value(std::move(s))); }
    bool binary(json::binary_t&) { return false; }  // JSON text has none
    bool start_object(std::size_t) { return open(Value(Value::Object{})); }
    // Used by slot() when the member's value arrives. A nested object may overwrite it, which is
    // harmless because the parent always sends a new key before its next member.
    bool key(json::string_t& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value(Value::Array{})); }
    bool end_array() { return close(); }
    // A syntax error aborts the parse, and parseJson then returns nothing.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Where the next value goes: the result, the end of the open array, or the open object's key.
    Value* slot() {
        // With no container open, the value is the top-level result.
        if (open_.empty()) return &result;
        Value& top = *open_.back();
        if (top.isArray()) {
            top.mutableItems().emplace_back();
            return &top.mutableItems().back();
        }
        // operator[] on the members reuses an existing entry, which is how a repeated key replaces
        // the earlier value.
        return &top.mutableMembers()[key_];
    }
    bool put(Value v) {
        // Counts the value itself plus every open container. With 255 containers open, a 256th may
        // still open, but a scalar inside it is refused.
        if (static_cast<int>(open_.size()) + 1 > kMaxDepth) return false;
        *slot() = std::move(v);
        return true;
    }
    bool open(Value container) {
        if (static_cast<int>(open_.size()) + 1 > kMaxDepth) return false;
        Value* at = slot();
        *at = std::move(container);
        open_.push_back(at);  // stays valid: its parent does not change until it closes
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    std::vector<Value*> open_;
    std::string key_;
};

// Builds an nlohmann tree for pretty printing. Data becomes base64 text and dates become ISO text,
// the same mapping appendJson follows.
nlohmann::json toJ(const Value& v) {
    switch (v.type()) {
        case Value::Type::None:
        // None and JSON null both write as null.
        case Value::Type::Null: return nullptr;
        case Value::Type::Bool: return v.boolValue();
        case Value::Type::Int: return v.intValue();
        case Value::Type::Real: return v.doubleValue();
        case Value::Type::String: return v.str();
        case Value::Type::Data: return Crypto::base64Encode(v.data());
        case Value::Type::Date: return isoDate(v.date().secondsSince1970);
        case Value::Type::Array: {
            auto a = nlohmann::json::array();
            for (auto& e : v.items()) a.push_back(toJ(e));
            return a;
        }
        case Value::Type::Object: {
            auto o = nlohmann::json::object();
            for (auto& [k, e] : v.members())
                if (!e.isNone()) o[k] = toJ(e);
            return o;
        }
    }
    // Reached only for a type value outside the enumerators.
    return nullptr;
}

}  // namespace

std::string describe(Value::Type t) {
    // Looked up by the type's numeric value, so this order must follow the order of Value::Type's
    // enumerators.
    static const char* names[] = {"none", "null", "bool", "int", "real", "string", "data", "date", "array", "object"};
    return names[static_cast<int>(t)];
}

std::string Value::stringValue() const {
    switch (type()) {
        case Type::String: return std::get<std::string>(v_);
        case Type::Int: return std::to_string(std::get<std::int64_t>(v_));
        case Type::Real: return formatReal(std::get<double>(v_));
        // Booleans read as "1" and "0"; data, dates, containers and null give empty text.
        case Type::Bool: return std::get<bool>(v_) ? "1" : "0";
        default: return "";
    }
}

std::int64_t Value::intValue() const {
    switch (type()) {
        case Type::Int: return std::get<std::int64_t>(v_);
        case Type::Real: {
            double d = std::get<double>(v_);
            // NaN and infinities give 0. Reals beyond ±9.2e18, just inside the int64 range,
            // saturate, so 1e19 gives INT64_MAX. The rest truncate toward zero, so -3.7 gives -3.
            if (!std::isfinite(d)) return 0;
            if (d >= 9.2e18) return INT64_MAX;
            if (d <= -9.2e18) return INT64_MIN;
            return static_cast<std::int64_t>(d);
        }
        case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Type::String: {
            // Leading number after spaces, as the phone's text-to-integer reading does.
            const std::string& s = std::get<std::string>(v_);
            errno = 0;
            char* end = nullptr;
            // strtoll skips leading whitespace and stops at the first non-digit: " 42abc" gives 42
            // and "abc" gives 0. Out-of-range text saturates at the long long limits.
            long long r = std::strtoll(s.c_str(), &end, 10);
            return r;
        }
        default: return 0;
    }
}

double Value::doubleValue() const {
    switch (type()) {
        case Type::Int: return static_cast<double>(std::get<std::int64_t>(v_));
        case Type::Real: return std::get<double>(v_);
        case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
        // strtod reads the leading number: "3.5kg" gives 3.5, and text without one gives 0.
        case Type::String: return std::strtod(std::get<std::string>(v_).c_str(), nullptr);
        default: return 0;
    }
}

bool Value::boolValue() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(v_);
        case Type::Int: return std::get<std::int64_t>(v_) != 0;
        case Type::Real: return std::get<double>(v_) != 0;
        case Type::String: {
            const std::string& s = std::get<std::string>(v_);
            // Text made only of spaces, tabs and newlines is false.
            size_t i = s.find_first_not_of(" \t\n");
            if (i == std::string::npos) return false;
            std::string_view t(s.data() + i, s.size() - i);
            // A case-insensitive prefix is enough, so "Yes please" and "TRUE" are true.
            if (iequals(t.substr(0, 3), "yes") || iequals(t.substr(0, 4), "true")) return true;
            // Any non-zero digit after an optional sign and zeros reads as true.
            size_t k = 0;
            if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
            while (k < t.size() && t[k] == '0') ++k;
            // So "-007" is true, while "000", "0.5" and "no" are false.
            return k < t.size() && t[k] >= '1' && t[k] <= '9';
        }
        default: return false;
    }
}

const std::string& Value::str() const {
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    return kEmptyString;
}
const Value::Array& Value::items() const {
    if (auto p = std::get_if<Array>(&v_)) return *p;
    return kEmptyArray;
}
const Value::Object& Value::members() const {
    if (auto p = std::get_if<Object>(&v_)) return *p;
    return kEmptyObject;
}
const os::Data& Value::data() const {
    if (auto p = std::get_if<os::Data>(&v_)) return *p;
    return kEmptyData;
}
os::Date Value::date() const {
    if (auto p = std::get_if<os::Date>(&v_)) return *p;
    return {};
}
Value::Array& Value::mutableItems() {
    // Any other kind is replaced by an empty array, discarding its content; mutableMembers does
    // the same with an empty object.
    if (!isArray()) v_ = Array{};
    return std::get<Array>(v_);
}
Value::Object& Value::mutableMembers() {
    if (!isObject()) v_ = Object{};
    return std::get<Object>(v_);
}

const Value& Value::operator[](const std::string& key) const {
    if (auto p = std::get_if<Object>(&v_)) {
        auto it = p->find(key);
        if (it != p->end()) return it->second;
    }
    // Missing keys and non-objects both give the shared None, and nothing is inserted.
    return kNone;
}
// Unlike the const operator[], this turns a non-object into an object and inserts a default Value
// when the key is missing.
Value& Value::member(const std::string& key) { return mutableMembers()[key]; }
bool Value::contains(const std::string& key) const {
    auto p = std::get_if<Object>(&v_);
    return p && p->count(key);
}
void Value::erase(const std::string& key) {
    // Does nothing on a non-object or a missing key.
    if (auto p = std::get_if<Object>(&v_)) p->erase(key);
}

const Value& Value::at(size_t i) const {
    if (auto p = std::get_if<Array>(&v_))
        if (i < p->size()) return (*p)[i];
    return kNone;
}
Value& Value::item(size_t i) {
    auto& a = mutableItems();
    // Writing past the end grows the array with default Values: item(3) on an empty array leaves
    // size 4.
    if (i >= a.size()) a.resize(i + 1);
    return a[i];
}
void Value::push_back(Value v) { mutableItems().push_back(std::move(v)); }
size_t Value::size() const {
    if (auto p = std::get_if<Array>(&v_)) return p->size();
    if (auto p = std::get_if<Object>(&v_)) return p->size();
    return 0;
}

std::optional<Value> Value::parseJson(std::string_view text) {
    ValueBuilder builder;
    // Strict mode makes text after the first complete value fail too, as does nesting past
    // kMaxDepth.
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                   /*strict=*/true))
        return std::nullopt;
    return std::move(builder.result);
}

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (a byte of 0x80 or more); 0 when it is
// malformed (overlong, a surrogate, past U+10FFFF, cut short).
size_t utf8Sequence(std::string_view s, size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    // n counts the continuation bytes: 110xxxxx gives 1, 1110xxxx gives 2 and 11110xxx gives 3.
    // Anything else, including a stray continuation byte, gets 4 and is refused.
    size_t n = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
    // The last continuation byte must lie inside s, so a sequence cut off by the end of the text
    // is refused.
    if (n == 4 || i + n >= s.size()) return 0;
    unsigned cp = n == 1 ? c & 0x1F : n == 2 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k <= n; ++k) {
        auto t = static_cast<unsigned char>(s[i + k]);
        if ((t >> 6) != 0x2) return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    static constexpr unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the count of continuation bytes. C3 A9 decodes to 0xE9 and passes, while
    // the overlong C0 80 decodes to 0, below 0x80, and is refused.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n + 1;
}

// Appends s as a JSON string the way nlohmann's dump writes it (control characters, quote and
// backslash escaped, other text as it stands). Text that is not well-formed UTF-8 goes through
// nlohmann itself, which replaces what is malformed.
void appendJsonString(std::string& out, std::string_view s) {
    const size_t start = out.size();
    out += '"';
    size_t plain = 0;  // the bytes from here on are not written yet
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t n = utf8Sequence(s, i);
            if (!n) {
                out.resize(start);
                // Drops what was already appended and hands the whole string to nlohmann, whose
                // replace handler substitutes U+FFFD for the bad bytes.
                out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                return;
            }
            i += n;
            continue;
        }
        // Plain bytes are not copied one at a time; they go out in one append when the next escape
        // or the end is reached.
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(s.data() + plain, i - plain);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                out.append(escaped, sizeof escaped);
            }
        }
        // The escaped byte is consumed, and the next plain run starts after it.
        plain = ++i;
    }
    out.append(s.data() + plain, s.size() - plain);
    out += '"';
}

// Writes v as toJ(v).dump() would, without building nlohmann's tree first.
void appendJson(std::string& out, const Value& v) {
    switch (v.type()) {
        case Value::Type::None:
        case Value::Type::Null: out += "null"; return;
        case Value::Type::Bool: out += v.boolValue() ? "true" : "false"; return;
        case Value::Type::Int: {
            char buffer[24];
            // 24 bytes hold the longest int64, INT64_MIN at 20 characters.
            auto end = std::to_chars(buffer, buffer + sizeof buffer, v.intValue()).ptr;
            out.append(buffer, end);
            return;
        }
        case Value::Type::Real: {
            double d = v.doubleValue();
            // Non-finite reals write as null, as nlohmann's dump writes them.
            if (!std::isfinite(d)) {
                out += "null";
                return;
            }
            char buffer[64];
            // Uses nlohmann's own shortest round-trip formatter, so reals get the same digits as
            // on the pretty path.
            out.append(buffer, nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, d));
            return;
        }
        case Value::Type::String: appendJsonString(out, v.str()); return;
        case Value::Type::Data: appendJsonString(out, Crypto::base64Encode(v.data())); return;
        case Value::Type::Date: appendJsonString(out, isoDate(v.date().secondsSince1970)); return;
        case Value::Type::Array: {
            out += '[';
            bool first = true;
            for (auto& e : v.items()) {
                if (!first) out += ',';
                first = false;
                appendJson(out, e);
            }
            out += ']';
            return;
        }
        case Value::Type::Object: {
            out += '{';
            bool first = true;
            for (auto& [k, e] : v.members()) {
                // first is cleared only when a member is written, so a skipped first member leaves
                // no leading comma.
                if (e.isNone()) continue;
                if (!first) out += ',';
                first = false;
                appendJsonString(out, k);
                out += ':';
                appendJson(out, e);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace

std::string Value::toJson(bool pretty) const {
    // Pretty output goes through the nlohmann tree with a two-space indent and U+FFFD replacement;
    // compact output uses the direct writer.
    if (pretty) return toJ(*this).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    appendJson(out, *this);
    return out;
}

// Counts brackets outside strings without checking the JSON itself: "[[1]]" reaches depth 2, so it
// passes with maxDepth 2 and fails with 1. Brackets inside "..." and escaped quotes are ignored.
bool jsonDepthWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace os
