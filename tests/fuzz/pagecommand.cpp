// The question page's command decoder: any address gives a command or nothing; a command is
// exactly one for addresses of its scheme, holds no "/", and its argument, when it has one, is
// UTF-8 text that comes back the same through the page's encoding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/Encoding.h"
#include "practice/text/PageCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view url(reinterpret_cast<const char*>(data), size);
    auto c = PageCommand::decode(url);
    bool ours = url.substr(0, PageCommand::kScheme.size()) == PageCommand::kScheme;
    if (c.has_value() != ours) std::abort();
    if (!c) return 0;
    if (c->command.find('/') != std::string::npos) std::abort();
    if (!c->argument) {
        if (url.find('/', PageCommand::kScheme.size()) != std::string_view::npos) std::abort();
        return 0;
    }
    // The page sends encodeURIComponent of its value: that decodes to the value again.
    std::string again = std::string(PageCommand::kScheme) + c->command + "/" + os::percentEncode(*c->argument);
    auto d = PageCommand::decode(again);
    if (!d || d->command != c->command || d->argument != c->argument) std::abort();
    return 0;
}
