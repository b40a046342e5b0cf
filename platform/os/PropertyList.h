#pragma once
// Property lists, XML or binary, to and from os::Value (through libplist).
// Dictionaries, arrays, texts, booleans, 64-bit integers, reals, data and dates are kept.
// Property lists have no null: a Value holding JSON null cannot be written.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Value.h"

namespace os {

class PropertyList {
public:
    enum class Format { Xml, Binary };

    // Either format, told apart by its header. Nothing for malformed or empty input.
    static std::optional<Value> parse(std::string_view bytes);
    // Nothing when the file is missing, unreadable or malformed.
    static std::optional<Value> read(const std::filesystem::path& path);

    // Nothing when the value holds something a property list cannot: JSON null, None at the top
    // or in an array (None members of objects are left out), or a date outside the format's range.
    static std::optional<std::string> serialize(const Value& value, Format format = Format::Xml);
    // Atomic: a temporary file renamed over path. False, and path untouched, on any failure.
    static bool write(const Value& value, const std::filesystem::path& path, Format format = Format::Xml);

    // The XML text serialize gives, written value by value: for a caller that writes a large list
    // often and has no use for it as a Value (the resume point, after every answer). Texts,
    // integers and booleans only; a text with control characters is written by libplist's rules
    // and a text that is not UTF-8 is refused, so once status() is not Written the caller
    // serializes a Value instead.
    class XmlWriter {
    public:
        enum class Status { Written, Other, Refused };
        XmlWriter();
        void beginArray();
        void endArray();
        void beginDict();
        void endDict();
        void key(std::string_view k);
        void text(std::string_view s);
        void integer(std::int64_t i);
        void boolean(bool b);
        void fail(Status s);
        Status status() const { return status_; }
        // The whole text, once every array and dictionary begun has ended.
        std::string finish();

    private:
        struct Open {
            bool dict, any;
        };
        void beforeValue();
        void afterValue();
        void escaped(std::string_view s);
        void indent(size_t n);
        std::string out_;
        std::vector<Open> open_;
        Status status_ = Status::Written;
    };
};

}  // namespace os
