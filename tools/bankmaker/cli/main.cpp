// qbank-bankmaker sample <source folder> <output folder>
//   Builds the sample data folder (banks, update packages, pictures and the reference server's data).
// qbank-bankmaker bank <output bank> --questions N [--pictures <folder>]
//   Writes a made-up bank of N questions (see Synthetic.h); with --pictures, one question in ten
//   names a picture, written into that folder.
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "tools/bankmaker/SampleBuilder.h"
#include "tools/bankmaker/Synthetic.h"

int main(int argc, char** argv) {
    bankmaker::SyntheticOptions synthetic;
    std::optional<std::string> pictures;
    os::CommandLine cl("qbank-bankmaker", "sample <source folder> <output folder> | bank <output bank>");
    cl.option("--questions", "<n>", "bank: how many questions (default 1000)",
              os::CommandLine::number(synthetic.questions, std::numeric_limits<int>::max() / 2));
    cl.option("--pictures", "<folder>", "bank: one question in ten shows a picture, written into this folder",
              os::CommandLine::text(pictures));
    if (auto outcome = cl.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);
    const auto& args = cl.operands();
    std::string error;
    if (args.size() == 3 && args[0] == "sample") {
        if (!bankmaker::buildSampleData(args[1], args[2], &error)) {
            os::log::error(error);
            return 1;
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "bank") {
        if (pictures) synthetic.pictureEvery = 10;
        if (!bankmaker::writeBank(args[1], bankmaker::syntheticBank(synthetic), &error) ||
            (pictures && !bankmaker::syntheticPictures(synthetic, *pictures, &error))) {
            os::log::error(error);
            return 1;
        }
        return 0;
    }
    os::log::error("expected: sample <source folder> <output folder>, or bank <output bank> --questions N");
    return 2;
}
