// qbank-bankmaker sample <source folder> <output folder>
//   Builds the sample data folder (banks, update packages, pictures and the reference server's data).
// qbank-bankmaker dictionary <word list> <english.db>
//   Builds the dictionary's word list from its source table.
// qbank-bankmaker dictionary --generate <count> <english.db>
//   Writes count made-up words with the spread of our list (the benchmark's database).
// qbank-bankmaker bank --questions <n> [--pictures <folder>] <output bank>
//   Writes a made-up bank of n questions (see Synthetic.h); with --pictures, one question in ten
//   names a picture, written into that folder.
#include <optional>
#include <string>

#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "tools/bankmaker/Dictionary.h"
#include "tools/bankmaker/SampleBuilder.h"
#include "tools/bankmaker/Synthetic.h"

int main(int argc, char** argv) {
    std::optional<int> generate, questions;
    std::optional<std::string> pictures;
    os::CommandLine cl("qbank-bankmaker",
                       "sample <source folder> <output folder> | dictionary <word list> <english.db> | "
                       "dictionary --generate <count> <english.db> | bank --questions <n> <output bank>");
    auto count = [](std::optional<int>& slot) {
        return [&slot](std::string_view v) {
            slot = os::CommandLine::parseCount(v);
            return slot && *slot > 0;
        };
    };
    cl.option("--generate", "<count>", "made-up words instead of a word list (dictionary)", count(generate));
    cl.option("--questions", "<n>", "how many questions the made-up bank holds (bank)", count(questions));
    cl.option("--pictures", "<folder>", "one question in ten shows a picture, written into this folder (bank)",
              os::CommandLine::text(pictures));
    if (auto outcome = cl.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);
    const auto& args = cl.operands();
    std::string command = args.empty() ? "" : args[0];
    bool bankOptions = questions || pictures;
    std::string error;
    bool ok;
    if (command == "sample" && args.size() == 3 && !generate && !bankOptions) {
        ok = bankmaker::buildSampleData(args[1], args[2], &error);
    } else if (command == "dictionary" && args.size() == 3 && !generate && !bankOptions) {
        ok = bankmaker::buildDictionary(args[1], args[2], &error);
    } else if (command == "dictionary" && args.size() == 2 && generate && !bankOptions) {
        ok = bankmaker::writeDictionary(args[1], bankmaker::generateWordList(static_cast<size_t>(*generate)), &error);
    } else if (command == "bank" && args.size() == 2 && questions && !generate) {
        bankmaker::SyntheticOptions made;
        made.questions = *questions;
        if (pictures) made.pictureEvery = 10;
        ok = bankmaker::writeBank(args[1], bankmaker::syntheticBank(made), &error) &&
             (!pictures || bankmaker::syntheticPictures(made, *pictures, &error));
    } else {
        os::log::error("expected: " + cl.help());
        return 2;
    }
    if (!ok) os::log::error(error);
    return ok ? 0 : 1;
}
