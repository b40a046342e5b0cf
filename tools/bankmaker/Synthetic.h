#pragma once
// Banks and patches of any size, made up from a seed, for benchmarks and for trying the app on a
// large bank: Version 3, one chapter, four-option questions with Chinese and Latin mixed texts of
// the lengths real questions have. The same arguments always give the same rows.
#include <cstdint>
#include <string>

#include "tools/bankmaker/BankWriter.h"

namespace bankmaker {

struct SyntheticOptions {
    int questions = 1000;
    std::uint32_t seed = 11;
    std::string key = "Bq5%mark";  // the content key
    // When non-zero, every n-th question's Title names a picture "p<AID>.png" (see syntheticPictures).
    int pictureEvery = 0;
};

// AIDs 1..questions; one question in five was last written by batch 2 (its content carries the
// batch prefix and PID 2, as a patched row does).
Bank syntheticBank(const SyntheticOptions& options);

// A patch of batch 3 over syntheticBank(options): rows changes of existing questions (every other
// AID from 1; those past the bank's last are additions too) and additions (AIDs above both), half each; deletes every seventh AID up to
// 7 * deletions; replaces the chapter list.
Patch syntheticPatch(const SyntheticOptions& options, int rows, int deletions);

// Writes the pictures the bank's Titles name into dir (small PNGs); false when one cannot be written.
bool syntheticPictures(const SyntheticOptions& options, const std::filesystem::path& dir, std::string* error = nullptr);

}  // namespace bankmaker
