#pragma once
// A program's command-line options as one table: each option has a name, the name of its value
// (none for a flag), a line of help and a setter. parse() accepts "--name value" and
// "--name=value", refuses an unknown option, a missing value or a value its setter refuses,
// and answers "--help" / "-h" with the table. Programs fill their settings from the setters;
// nothing else reads argv.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

class CommandLine {
public:
    // What the program should do after parse().
    enum class Outcome { Run, Help, Refused };

    // program: the name shown in the usage line; operands: how the plain arguments read (e.g.
    // "sample <source> <output>"), empty when the program takes none.
    explicit CommandLine(std::string program, std::string operands = {});

    // A setter returns false for a value it refuses (the option is then reported).
    CommandLine& option(std::string name, std::string valueName, std::string help,
                        std::function<bool(std::string_view value)> set);
    CommandLine& flag(std::string name, std::string help, std::function<void()> set);

    // Prints the table on standard output for Help, the reason on standard error for Refused.
    Outcome parse(int argc, const char* const* argv);
    // The arguments that are not options, in order (only when the program takes operands).
    const std::vector<std::string>& operands() const { return operands_; }
    // The usage line and one line per option.
    std::string help() const;
    // Why the last parse refused the arguments.
    const std::string& error() const { return error_; }
    // The exit status for an outcome other than Run: 0 for Help, 2 for Refused.
    static int exitStatus(Outcome outcome) { return outcome == Outcome::Help ? 0 : 2; }

    // Setters for the common kinds: a non-empty text into slot (a string, a path, or an optional
    // of either); a whole decimal number from 0 to max.
    template <typename Slot>
    static std::function<bool(std::string_view)> text(Slot& slot) {
        return [&slot](std::string_view v) {
            if (v.empty()) return false;
            slot = std::string(v);
            return true;
        };
    }
    static std::function<bool(std::string_view)> number(int& slot, int max);
    // A whole non-negative decimal number that fits an int.
    static std::optional<int> parseCount(std::string_view text);

private:
    struct Entry {
        std::string name;
        std::string valueName;  // empty: a flag
        std::string help;
        std::function<bool(std::string_view)> set;
    };
    const Entry* find(std::string_view name) const;

    std::string program_;
    std::string operandsHelp_;
    std::vector<Entry> entries_;
    std::vector<std::string> operands_;
    std::string error_;
};

}  // namespace os
