#pragma once
// A question page's command: the address "qbprotocol://<command>[/<argument>]" it navigates to.
// The argument is everything after the command's "/", percent-decoded once (the page encodes
// what it sends; a browser sends non-ASCII text encoded anyway).
#include <optional>
#include <string>
#include <string_view>

struct PageCommand {
    static constexpr std::string_view kScheme = "qbprotocol://";

    std::string command;  // compared exactly
    // Nothing without a "/"; empty when it does not decode (a malformed escape, or bytes that are
    // no UTF-8 text).
    std::optional<std::string> argument;

    // Nothing for an address of any other scheme (compared exactly, case included).
    static std::optional<PageCommand> decode(std::string_view url);
};
