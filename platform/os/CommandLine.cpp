/*
 * Parses argv against a table of entries registered through option and flag, calling each setter
 * as its option is met. The setters therefore run in argument order and decide what a repeated
 * option does. Plain arguments become operands only when the program declared some. The first
 * problem stops parsing, records the reason and logs it, and help lays out the same table in
 * aligned columns.
 */
#include "platform/os/CommandLine.h"

#include <charconv>
#include <climits>
#include <cstdio>

#include "platform/os/Log.h"

namespace os {

CommandLine::CommandLine(std::string program, std::string operands)
    : program_(std::move(program)), operandsHelp_(std::move(operands)) {}

CommandLine& CommandLine::option(std::string name, std::string valueName, std::string help,
                                 std::function<bool(std::string_view)> set) {
    entries_.push_back({std::move(name), std::move(valueName), std::move(help), std::move(set)});
    return *this;
}

CommandLine& CommandLine::flag(std::string name, std::string help, std::function<void()> set) {
    // A flag is an entry with no value name, whose setter ignores the value and always accepts.
    entries_.push_back({std::move(name), {}, std::move(help), [set = std::move(set)](std::string_view) {
                            set();
                            return true;
                        }});
    return *this;
}

const CommandLine::Entry* CommandLine::find(std::string_view name) const {
    // Linear search, where the first entry registered under a duplicate name wins.
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

CommandLine::Outcome CommandLine::parse(int argc, const char* const* argv) {
    // State from a previous parse is cleared first. Setters of options that came before a refusal
    // have already run.
    operands_.clear();
    error_.clear();
    auto refuse = [&](std::string why) {
        error_ = std::move(why);
        log::error(error_ + " (" + program_ + " --help lists the options)");
        return Outcome::Refused;
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // After --, arguments that do not start with -, and a lone -, are all operands.
        if (optionsEnded || !arg.starts_with("-") || arg == "-") {
            if (operandsHelp_.empty()) return refuse("unexpected argument \"" + std::string(arg) + "\"");
            operands_.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(help().c_str(), stdout);
            return Outcome::Help;
        }
        std::string_view name = arg;
        std::optional<std::string_view> value;
        // The split is at the first =, so --out=a=b gives the value a=b.
        if (auto eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const Entry* e = find(name);
        if (!e) return refuse("unknown option " + std::string(name));
        if (e->valueName.empty()) {
            if (value) return refuse("option " + e->name + " takes no value");
        } else if (!value) {
            if (i + 1 >= argc) return refuse("option " + e->name + " needs " + e->valueName);
            // The separate form takes the next argument whatever it is, so --out --help makes
            // --help the value.
            value = argv[++i];
        }
        // Flags are passed an empty view, which their setter ignores.
        if (!e->set(value.value_or(std::string_view())))
            return refuse("option " + e->name + " does not take \"" + std::string(*value) + "\"");
    }
    return Outcome::Run;
}

std::string CommandLine::help() const {
    std::string out = "usage: " + program_ + " [options]";
    if (!operandsHelp_.empty()) out += " " + operandsHelp_;
    out += "\n";
    size_t width = 0;
    auto left = [](const Entry& e) { return e.valueName.empty() ? e.name : e.name + " " + e.valueName; };
    for (const auto& e : entries_) width = std::max(width, left(e).size());
    for (const auto& e : entries_) {
        std::string l = left(e);
        // Each help text starts two spaces past the widest left column. For example, with widths
        // 10 and 6, the shorter line gets 6 spaces.
        out += "  " + l + std::string(width - l.size() + 2, ' ') + e.help + "\n";
    }
    // --help is not in the table but is aligned with it, where 6 is its own length. A narrower
    // table still leaves two spaces.
    out += "  --help" + std::string(width > 6 ? width - 6 + 2 : 2, ' ') + "this list\n";
    return out;
}

std::function<bool(std::string_view)> CommandLine::number(int& slot, int max) {
    // The slot is captured by reference, so it must outlive the parse call.
    return [&slot, max](std::string_view v) {
        auto n = parseCount(v);
        if (!n || *n > max) return false;
        slot = *n;
        return true;
    };
}

std::optional<int> CommandLine::parseCount(std::string_view text) {
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end check rejects trailing text such as 12abc, and a value too large for int reports an
    // error. A negative number is refused by n < 0.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
    return n;
}

}  // namespace os
