#pragma once
// Property lists, XML or binary, to and from os::Value (through libplist).
// Dictionaries, arrays, texts, booleans, 64-bit integers, reals, data and dates are kept.
// Property lists have no null: a Value holding JSON null cannot be written.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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
};

}  // namespace os
