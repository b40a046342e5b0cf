// qbank-bankmaker sample <source folder> <output folder>
//   Builds the sample data folder (banks, update packages, pictures and the reference server's data).
// qbank-bankmaker dictionary <word list> <english.db>
//   Builds the dictionary's word list from its source table.
// qbank-bankmaker dictionary --generate <count> <english.db>
//   Writes count made-up words with the spread of our list (the benchmark's database).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/bankmaker/Dictionary.h"
#include "tools/bankmaker/SampleBuilder.h"

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s sample <source folder> <output folder>\n"
                 "       %s dictionary <word list> <english.db>\n"
                 "       %s dictionary --generate <count> <english.db>\n",
                 program, program, program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    std::string error;
    bool ok;
    if (command == "sample" && argc == 4) {
        ok = bankmaker::buildSampleData(argv[2], argv[3], &error);
    } else if (command == "dictionary" && argc == 4) {
        ok = bankmaker::buildDictionary(argv[2], argv[3], &error);
    } else if (command == "dictionary" && argc == 5 && std::string(argv[2]) == "--generate") {
        char* end = nullptr;
        unsigned long count = std::strtoul(argv[3], &end, 10);
        if (!end || *end || count == 0) return usage(argv[0]);
        ok = bankmaker::writeDictionary(argv[4], bankmaker::generateWordList(count), &error);
    } else {
        return usage(argv[0]);
    }
    if (!ok) std::fprintf(stderr, "qbank-bankmaker: %s\n", error.c_str());
    return ok ? 0 : 1;
}
