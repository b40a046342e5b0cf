// qbank-bankmaker sample <source folder> <output folder>
// Builds the sample data folder (banks, update packages, pictures and the reference server's data).
#include <cstdio>
#include <string>

#include "tools/bankmaker/SampleBuilder.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "sample") {
        std::fprintf(stderr, "usage: %s sample <source folder> <output folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!bankmaker::buildSampleData(argv[2], argv[3], &error)) {
        std::fprintf(stderr, "qbank-bankmaker: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
