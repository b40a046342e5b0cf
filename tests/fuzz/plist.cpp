// Property lists, XML and binary: any bytes give a value or nothing, never a crash or an abort
// inside libplist; a value read is written again in both formats and that is read back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/os/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = os::PropertyList::parse(bytes);
    if (!value) return 0;
    for (auto format : {os::PropertyList::Format::Binary, os::PropertyList::Format::Xml}) {
        auto written = os::PropertyList::serialize(*value, format);
        if (written && !os::PropertyList::parse(*written)) std::abort();
    }
    return 0;
}
