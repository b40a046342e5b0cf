// Building a page of notes with their threads (NoteBuilder::getNoteArr, which runs on the main
// thread after every page) against the sample bank, against its floor: one TestDAO read of the
// same question ids, both measured in the same run:
//  small: 20 notes and 20 replies (replies to notes and to replies);
//  large: 200 items, half notes, half replies.
// Prints each figure's median, the ratio, the target and whether it was met.
// Usage: bench_records [--runs N] [--smoke]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/Stats.h"
#include "core/store/BaseDAO.h"
#include "core/store/TestDAO.h"
#include "platform/os/Paths.h"
#include "platform/os/UserDefaults.h"
#include "platform/os/Value.h"
#include "qbank_config.h"
#include "records/notes/NoteBuilder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using os::Value;

namespace {

template <class Fn>
double seconds(Fn fn) {
    auto began = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - began).count();
}

// The questions of the sample bank, so that every note passes the bank check.
std::vector<std::int64_t> bankQuestions() {
    std::vector<std::int64_t> ids;
    std::string all;
    for (int id = 1; id <= 70; ++id) all += (all.empty() ? "" : ",") + std::to_string(id);
    for (const auto& q : TestDAO().getTestListWithType("ATEST", all)) ids.push_back(q["AID"].intValue());
    return ids;
}

// notes notes on the bank's questions in turn, and replies answering them (every third a reply
// to the reply before it), as a server page lists them.
Value page(const std::vector<std::int64_t>& questions, int notes, int replies) {
    Value items = Value::array();
    for (int i = 0; i < notes; ++i)
        items.push_back(
            Value::object({{"ID", 1000 + i},
                           {"UID", 2000 + i % 7},
                           {"UserName", "用户" + std::to_string(i % 7)},
                           {"UserNoteContent", "第" + std::to_string(i) + "条笔记：定语从句的用法，which 与 that 的区别。"},
                           {"NoteTime", "2014-04-01 09:00:00"},
                           {"AllTestID", questions[static_cast<size_t>(i) % questions.size()]},
                           {"Caption", "综合英语"}}));
    for (int i = 0; i < replies; ++i) {
        std::int64_t answers = i % 3 == 2 ? 5000 + i - 1 : 1000 + i % notes;
        items.push_back(Value::object({{"ID", 5000 + i},
                                       {"UID", 2000 + i % 5},
                                       {"UserName", "回复者"},
                                       {"UserNoteContent", "ReplyID:" + std::to_string(answers) + "|同意，补充一点。"},
                                       {"NoteTime", "2014-04-02 10:00:00"},
                                       {"AllTestID", 1},
                                       {"Caption", "综合英语"}}));
    }
    return items;
}

std::string idsOf(const Value& items) {
    std::set<std::int64_t> ids;
    for (const auto& item : items.items())
        if (item["UserNoteContent"].str().rfind("ReplyID:", 0) != 0) ids.insert(item["AllTestID"].intValue());
    std::string out;
    for (auto id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

void measure(const char* name, const Value& items, int runs) {
    std::string ids = idsOf(items);
    std::vector<double> built, floor;
    size_t notes = 0, questions = 0;
    for (int i = 0; i < runs; ++i) {
        auto floorSide = [&] {
            floor.push_back(seconds([&] { questions = TestDAO().getTestListWithType("ATEST", ids).size(); }));
        };
        auto ours = [&] { built.push_back(seconds([&] { notes = NoteBuilder::getNoteArr(items, 1, 2001).size(); })); };
        if (i % 2) {  // each side goes first in every other round
            floorSide();
            ours();
        } else {
            ours();
            floorSide();
        }
    }
    double b = bench::median(built) * 1000, f = bench::median(floor) * 1000;
    std::printf(
        "%s (%zu items, %zu notes kept, %zu questions, %d runs, %s): getNoteArr %.3f ms, floor (one TestDAO "
        "read) %.3f ms, ratio %.2f (target <= 1.5: %s)\n",
        name, items.size(), notes, questions, runs, bench::loadAverage().c_str(), b, f, b / f, bench::verdict(b / f, 1.5));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 50;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (bench::smoke(argc, argv)) runs = 1;
    os::TempHome home;
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}),
                                                       "saveAppName");
    fs::path bank = BaseDAO().getDBPath("").value();
    fs::create_directories(bank.parent_path());
    fs::copy_file(fs::path(QBANK_SAMPLEDATA_DIR) / "banks" / "quenlowcore.db", bank, fs::copy_options::overwrite_existing);
    auto questions = bankQuestions();
    if (questions.empty()) {
        std::fprintf(stderr, "the sample bank gave no questions\n");
        return 1;
    }
    measure("a page of 20 notes with 20 replies", page(questions, 20, 20), runs);
    measure("a page of 200 items", page(questions, 100, 100), runs);
    return 0;
}
