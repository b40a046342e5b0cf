#include "practice/text/PageCommand.h"

#include "platform/os/Encoding.h"
#include "platform/os/HttpClient.h"

std::optional<PageCommand> PageCommand::decode(std::string_view url) {
    if (url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    size_t slash = rest.find('/');
    PageCommand c;
    c.command = std::string(rest.substr(0, slash));
    if (slash != std::string_view::npos) {
        auto decoded = os::percentDecode(rest.substr(slash + 1));
        c.argument = decoded && os::isUtf8(*decoded) ? std::move(*decoded) : std::string();
    }
    return c;
}
