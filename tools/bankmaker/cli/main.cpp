// qbank-bankmaker sample <source folder> <output folder>
//   Builds the sample data folder (banks, update packages, pictures and the reference server's data).
// qbank-bankmaker dictionary <word list> <english.db>
//   Builds the dictionary's word list from its source table.
// qbank-bankmaker dictionary --generate <count> <english.db>
//   Writes count made-up words with the spread of our list (the benchmark's database).
#include <optional>
#include <string>

#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "tools/bankmaker/Dictionary.h"
#include "tools/bankmaker/SampleBuilder.h"

int main(int argc, char** argv) {
    std::optional<int> generate;
    os::CommandLine cl("qbank-bankmaker",
                       "sample <source folder> <output folder> | dictionary <word list> <english.db> | "
                       "dictionary --generate <count> <english.db>");
    cl.option("--generate", "<count>", "made-up words instead of a word list (dictionary)", [&](std::string_view v) {
        generate = os::CommandLine::parseCount(v);
        return generate && *generate > 0;
    });
    if (auto outcome = cl.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);
    const auto& args = cl.operands();
    std::string command = args.empty() ? "" : args[0];
    std::string error;
    bool ok;
    if (command == "sample" && args.size() == 3 && !generate) {
        ok = bankmaker::buildSampleData(args[1], args[2], &error);
    } else if (command == "dictionary" && args.size() == 3 && !generate) {
        ok = bankmaker::buildDictionary(args[1], args[2], &error);
    } else if (command == "dictionary" && args.size() == 2 && generate) {
        ok = bankmaker::writeDictionary(args[1], bankmaker::generateWordList(static_cast<size_t>(*generate)), &error);
    } else {
        os::log::error("expected: " + cl.help());
        return 2;
    }
    if (!ok) os::log::error(error);
    return ok ? 0 : 1;
}
