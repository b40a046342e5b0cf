/*
 * Makes deterministic test banks and patches: each call seeds its own std::mt19937, so the same
 * options always give the same rows. question() builds one question as JSON, encipher seals it
 * with the options' key, and rows written by a batch get that batch's prefix in front of the
 * sealed text. syntheticPictures writes the PNGs whose names question() appends to every
 * pictureEvery-th Title, so both must be called with the same options.
 */
#include "tools/bankmaker/Synthetic.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "platform/os/Value.h"
#include "tools/bankmaker/Pictures.h"

namespace fs = std::filesystem;
using os::Value;

namespace bankmaker {

namespace {

// Text of about n bytes, Chinese and Latin mixed, as question texts are.
std::string text(std::mt19937& rng, int n) {
    static const char* pieces[] = {"题目", "阅读", "下列", "选项", "正确", "the ", "answer ", "which ", "句子", "意思"};
    std::string s;
    while (static_cast<int>(s.size()) < n) s += pieces[rng() % 10];
    return s;
}

std::string pictureName(std::int64_t aid) { return "p" + std::to_string(aid) + ".png"; }

std::string question(std::mt19937& rng, std::int64_t aid, const std::string& tag, const SyntheticOptions& o) {
    Value items = Value::array();
    // Always four options A to D, which is why ItemNum is fixed at 4; the answer is always B.
    for (char c = 'A'; c <= 'D'; ++c) items.push_back(Value::object({{"Name", std::string(1, c)}, {"Text", text(rng, 40)}}));
    std::string title = tag + text(rng, 200);
    // The same test as the loop in syntheticPictures, so every picture named here is written
    // there.
    if (o.pictureEvery > 0 && aid % o.pictureEvery == 0) title += "[" + pictureName(aid) + "]";
    return Value::object({{"AID", aid},
                          {"ID", aid},
                          {"SortID", aid},
                          {"Title", title},
                          {"Items", items},
                          {"ItemNum", 4},
                          {"Answer", "B"},
                          {"Explain", text(rng, 300)}})
        .toJson();
}

std::string batchPrefix(std::int64_t batch) {
    char buf[8];
    // Four zero-padded digits after "B", e.g. batch 2 gives "B0002".
    std::snprintf(buf, sizeof buf, "B%04d", static_cast<int>(batch));
    return buf;
}

std::string chapterList(std::int64_t total) {
    return R"({"Body":[{"ID":1,"Name":"一","Total":)" + std::to_string(total) + "}]}";
}

}  // namespace

Bank syntheticBank(const SyntheticOptions& o) {
    std::mt19937 rng(o.seed);
    Bank bank;
    bank.versions = {{3, versionTime(o.key, 3, "Kx9aQ").value(), 1}};
    bank.questions.reserve(static_cast<size_t>(o.questions));
    for (std::int64_t aid = 1; aid <= o.questions; ++aid) {
        // The prefix goes in front of the already enciphered text, so it stays readable without
        // the key.
        std::string sealed = encipher(question(rng, aid, "", o), o.key).value();
        std::optional<std::int64_t> pid;
        if (aid % 5 == 0) {
            pid = 2;
            sealed = batchPrefix(2) + sealed;
        }
        bank.questions.push_back({aid, "g" + std::to_string(aid), "ATEST", aid, pid, 0, std::move(sealed)});
    }
    bank.otherContent = {{1, "Chapter", 1, "ChapterList", chapterList(o.questions)}};
    bank.chapters = {{1, "一", "v", "<p>handout</p>"}};
    return bank;
}

Patch syntheticPatch(const SyntheticOptions& o, int rows, int deletions) {
    // Seeded one above the bank so the patch's texts differ from the bank's.
    std::mt19937 rng(o.seed + 1);
    Patch patch;
    patch.versions = {{3, versionTime(o.key, 3, "Kx9aQ").value(), 3}};
    for (std::int64_t k = 1; k <= deletions; ++k) patch.deleteAids.push_back(k * 7);
    // With rows = 10 and questions = 1000: changes 5 hit AIDs 1, 3, 5, 7, 9; additions take 1001
    // to 1005.
    const int changes = rows / 2;
    // Additions above every AID the bank or the changes use, so that no AID comes twice.
    const std::int64_t above = std::max<std::int64_t>(o.questions, 2 * changes);
    for (std::int64_t k = 0; k < rows; ++k) {
        std::int64_t aid = k < changes ? 1 + k * 2 : above + 1 + (k - changes);
        std::string sealed = batchPrefix(3) + encipher(question(rng, aid, "改 ", o), o.key).value();
        patch.questions.push_back({aid, "p" + std::to_string(aid) + "'s", "ATEST", aid, std::nullopt, 3, std::move(sealed)});
    }
    // The new total counts the additions (rows - changes) and subtracts the deletions: 1000 + 10 -
    // 5 - 2 = 1003.
    patch.otherContent = {{1, "Chapter", 1, "ChapterList", chapterList(o.questions + rows - changes - deletions)},
                          {2, "TestInfo", 2, "TestInfoList", R"({"Body":[]})"}};
    return patch;
}

bool syntheticPictures(const SyntheticOptions& o, const fs::path& dir, std::string* error) {
    if (o.pictureEvery <= 0) return true;
    std::error_code ec;
    // A failed creation is not reported here; it shows up when the first file cannot be flushed.
    fs::create_directories(dir, ec);
    for (std::int64_t aid = o.pictureEvery; aid <= o.questions; aid += o.pictureEvery) {
        std::string bytes = makePng(120, 60, static_cast<std::uint32_t>(aid));
        std::ofstream f(dir / pictureName(aid), std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Open and write failures both leave the stream failed, and flush() then tests false, so
        // one check covers all three steps.
        if (!f.flush()) {
            if (error) *error = "cannot write " + (dir / pictureName(aid)).string();
            return false;
        }
    }
    return true;
}

}  // namespace bankmaker
