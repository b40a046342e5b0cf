// qbank-bankmaker sample <source folder> <output folder>
// Builds the sample data folder (banks, update packages, pictures and the reference server's data).
#include <string>

#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "tools/bankmaker/SampleBuilder.h"

int main(int argc, char** argv) {
    os::CommandLine cl("qbank-bankmaker", "sample <source folder> <output folder>");
    if (auto outcome = cl.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);
    const auto& args = cl.operands();
    if (args.size() != 3 || args[0] != "sample") {
        os::log::error("expected: sample <source folder> <output folder>");
        return 2;
    }
    std::string error;
    if (!bankmaker::buildSampleData(args[1], args[2], &error)) {
        os::log::error(error);
        return 1;
    }
    return 0;
}
