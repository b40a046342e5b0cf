/*
 * Tests os::CommandLine, an option parser where a program registers options, each with a value
 * placeholder, help text and a setter built by text or number, and flags with callbacks. It then
 * calls parse with argc and argv and gets back Run, Help or Refused. On refusal the parser keeps
 * one error line and logs it once, together with a pointer to prog --help. The same file checks
 * os::log and os::Paths. os::log writes one prefixed line per message, optionally appends to a
 * file under the home and moves that file aside once it is full. os::Paths reports whether the
 * home can be written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"

using os::CommandLine;

namespace {

// One program's table, as a program writes it.
struct Parsed {
    // Stays unset unless --home is given, so an absent option can be told apart from a given one.
    std::optional<std::filesystem::path> home;
    std::string url;
    int port = 0;
    bool verbose = false;
};

// Builds the same table for every case, with each setter bound to fields of p, so p must outlive
// both the returned parser and its parse call. With the default empty operands, a bare word is
// refused, as the stray case shows.
CommandLine table(Parsed& p, std::string operands = {}) {
    CommandLine cl("prog", std::move(operands));
    // The number setter takes a maximum. The cases show that 0 is accepted, while 70000, negatives
    // and trailing letters are refused with the raw text quoted.
    cl.option("--home", "<dir>", "the home", CommandLine::text(p.home))
        .option("--url", "<url>", "the server", CommandLine::text(p.url))
        .option("--port", "<n>", "a port", CommandLine::number(p.port, 65535))
        .flag("--verbose", "say more", [&p] { p.verbose = true; });
    return cl;
}

// The program name is put in front here, so each case lists only its real arguments and an empty
// list still parses to Run.
CommandLine::Outcome parse(CommandLine& cl, std::vector<const char*> args) {
    args.insert(args.begin(), "prog");
    return cl.parse(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, AcceptsBothFormsAndRefusesWhatItDoesNotKnow) {
    struct Case {
        std::vector<const char*> args;
        CommandLine::Outcome outcome;
        std::string home = {};
        std::string url = {};
        int port = 0;
        bool verbose = false;
        std::string error = {};
    };
    // The second case shows the value split at the first equals sign only, so a URL containing =
    // keeps it. Prefixes are not matched: --hom is unknown, not short for --home. --help wins over
    // a later unknown option, which is then never reported.
    const Case cases[] = {
        {.args = {}, .outcome = CommandLine::Outcome::Run},
        {.args = {"--home", "/h", "--url=http://x/a=b", "--port", "8080", "--verbose"},
         .outcome = CommandLine::Outcome::Run,
         .home = "/h",
         .url = "http://x/a=b",
         .port = 8080,
         .verbose = true},
        {.args = {"--port=0"}, .outcome = CommandLine::Outcome::Run},
        {.args = {"--bogus"}, .outcome = CommandLine::Outcome::Refused, .error = "unknown option --bogus"},
        {.args = {"--hom", "/h"}, .outcome = CommandLine::Outcome::Refused, .error = "unknown option --hom"},
        {.args = {"--home"}, .outcome = CommandLine::Outcome::Refused, .error = "option --home needs <dir>"},
        {.args = {"--home="}, .outcome = CommandLine::Outcome::Refused, .error = "option --home does not take \"\""},
        {.args = {"--port", "70000"},
         .outcome = CommandLine::Outcome::Refused,
         .error = "option --port does not take \"70000\""},
        {.args = {"--port", "-1"}, .outcome = CommandLine::Outcome::Refused, .error = "option --port does not take \"-1\""},
        {.args = {"--port", "8x"}, .outcome = CommandLine::Outcome::Refused, .error = "option --port does not take \"8x\""},
        {.args = {"--verbose=yes"}, .outcome = CommandLine::Outcome::Refused, .error = "option --verbose takes no value"},
        {.args = {"stray"}, .outcome = CommandLine::Outcome::Refused, .error = "unexpected argument \"stray\""},
        {.args = {"--help", "--bogus"}, .outcome = CommandLine::Outcome::Help},
        {.args = {"-h"}, .outcome = CommandLine::Outcome::Help},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        Parsed p;
        auto cl = table(p);
        os::log::Capture log;
        EXPECT_EQ(parse(cl, c.args), c.outcome);
        EXPECT_EQ(cl.error(), c.error);
        if (c.outcome == CommandLine::Outcome::Refused) {
            EXPECT_EQ(log.count(c.error), 1u);  // said once, with the way to the list
            EXPECT_EQ(log.count("prog --help"), 1u);
            continue;
        }
        if (c.outcome != CommandLine::Outcome::Run) continue;
        EXPECT_EQ(p.home.value_or("").string(), c.home);
        EXPECT_EQ(p.url, c.url);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.verbose, c.verbose);
    }
}

TEST(CommandLineTest, OperandsOnlyWhereTheProgramTakesThem) {
    Parsed p;
    auto cl = table(p, "sample <in> <out>");
    // With operands declared, non-option words are kept in order and options may sit between them.
    // After -- the word --not-an-option is kept as an operand instead of being refused.
    ASSERT_EQ(parse(cl, {"sample", "--port", "1", "a", "--", "--not-an-option"}), CommandLine::Outcome::Run);
    EXPECT_EQ(cl.operands(), (std::vector<std::string>{"sample", "a", "--not-an-option"}));
    EXPECT_EQ(p.port, 1);
}

TEST(CommandLineTest, HelpListsEveryOption) {
    Parsed p;
    auto cl = table(p, "<file>");
    std::string help = cl.help();
    // rfind from position 0 only matches at the start, so this checks that the help text opens
    // with the usage line.
    EXPECT_EQ(help.rfind("usage: prog [options] <file>\n", 0), 0u) << help;
    for (const char* line : {"--home <dir>", "--url <url>", "--port <n>", "--verbose", "--help"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
    EXPECT_EQ(CommandLine::exitStatus(CommandLine::Outcome::Help), 0);
    EXPECT_EQ(CommandLine::exitStatus(CommandLine::Outcome::Refused), 2);
}

TEST(LogTest, OneLineAPrefixAndTheFileOfTheHome) {
    // TempHome redirects the home for this test, which is why filePath lies in its Library/Logs
    // folder.
    os::TempHome home;
    os::log::Capture capture;
    os::log::info("plain");
    os::log::setFileEnabled(true);
    os::log::warning("two\nlines");
    os::log::error("bad");
    os::log::setFileEnabled(false);
    os::log::error("after");
    // Capture sees every line whether or not the file is on, and each line is level-prefixed with
    // newlines flattened to spaces.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"info: plain", "warning: two lines", "error: bad", "error: after"}));
    std::string file = os::readWholeFile(os::log::filePath()).value_or("");
    EXPECT_EQ(os::log::filePath().parent_path(), home.path() / "Library" / "Logs");
    EXPECT_EQ(file.find("plain"), std::string::npos);  // written before the file was on
    // File lines carry something before the level, hence the leading colon in the search.
    EXPECT_NE(file.find(": warning: two lines\n"), std::string::npos) << file;
    EXPECT_NE(file.find(": error: bad\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("after"), std::string::npos);

    // A full file moves aside, so the log never grows without bound.
    ASSERT_TRUE(os::writeFileAtomically(os::log::filePath(), std::string((1 << 20) + 1, 'x')));
    os::log::setFileEnabled(true);
    os::log::info("fresh");
    os::log::setFileEnabled(false);
    // Appending to a copy of the path forms the rotated name with .1 added to the whole file name.
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(os::log::filePath()) += ".1"), (1u << 20) + 1);
    EXPECT_LT(std::filesystem::file_size(os::log::filePath()), 100u);
}

}  // namespace

namespace {

TEST(PathsTest, AHomeThatCannotBeWrittenIsKnownAtStart) {
    os::TempHome home;
    EXPECT_TRUE(os::Paths::isHomeWritable());
    // Below a plain file no folder can be made, whoever runs the test (root ignores modes).
    ASSERT_TRUE(os::writeFileAtomically(home.path() / "file", "x"));
    // No folder can be made below a regular file, so the check must report false as soon as the
    // home is set, without waiting for a write to fail.
    os::Paths::setHome(home.path() / "file" / "home");
    EXPECT_FALSE(os::Paths::isHomeWritable());
}

}  // namespace
