// The JSON reader: any bytes give a value or nothing; a value read back from its own text is
// the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/os/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = os::Value::parseJson(text);
    if (!value) return 0;
    auto again = os::Value::parseJson(value->toJson());
    if (!again) std::abort();
    // Texts with invalid UTF-8 are written with replacement characters, so compare the texts.
    if (again->toJson() != value->toJson()) std::abort();
    return 0;
}
