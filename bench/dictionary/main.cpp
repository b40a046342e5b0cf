// Four figures of the dictionary, each against a bare baseline in this program, on a generated
// word list (20,000 words unless --words says otherwise; qbank-bankmaker's spread):
//  read:    EdictionaryDAO::getWordArr against a bare sqlite3 loop copying every column of
//           "select * from Word" into strings;
//  search:  WordSearch (the headwords' block, made with the list) for keywords of 1, 2 and 4
//           letters, against the least work with the same result list: one memmem scan over
//           the headwords already in memory as one block of NUL-ended texts with their starts,
//           each hit's word found by walking on from the last, its record added once;
//  results: the result screen on a keyword matching about half the words, the heights of all its
//           rows included, against measuring those texts once with ui::TextMeasure;
//  speech:  SpeechEngine speaking a word (file, player and all) against a bare flite_text_to_wave
//           and cst_wave_save_riff.
// Prints each figure's median, its floor, the ratio, the target and whether it was met; exits
// non-zero only when a side failed or the two sides did different work.
//   bench_dictionary [--runs <n>] [--words <n>] [--resources <dir>] [--smoke]
#include <flite/flite.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/Stats.h"
#include "dictionary/EdictionaryDAO.h"
#include "dictionary/FindWordListViewController.h"
#include "dictionary/SpeechEngine.h"
#include "dictionary/WordRows.h"
#include "dictionary/WordSearch.h"
#include "platform/os/Bundle.h"
#include "platform/os/CommandLine.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Testing.h"
#include "platform/ui/TextLayout.h"
#include "tools/bankmaker/Dictionary.h"

extern "C" cst_voice* register_cmu_us_slt(const char* voxdir);

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::median;

template <class Fn>
double seconds(Fn fn) {
    auto began = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - began).count();
}

using BareRow = std::array<std::optional<std::string>, 12>;

// Every column of the statement's rows copied into strings.
size_t bareRows(sqlite3_stmt* st, std::vector<BareRow>& rows) {
    int n = std::min(sqlite3_column_count(st), 12);
    while (sqlite3_step(st) == SQLITE_ROW) {
        BareRow& row = rows.emplace_back();
        for (int i = 0; i < n; ++i)
            if (sqlite3_column_type(st, i) != SQLITE_NULL)
                row[static_cast<size_t>(i)].emplace(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                    static_cast<size_t>(sqlite3_column_bytes(st, i)));
    }
    return rows.size();
}

size_t bareRead(const fs::path& path) {
    sqlite3* db = nullptr;
    std::vector<BareRow> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select * from Word", -1, &st, nullptr) == SQLITE_OK) bareRows(st, rows);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows.size();
}

// The search's floor: the headwords already in memory as one block, each ended by a NUL, and
// where each begins (then the block's size); one memmem scan from each hit's word's end collects
// the records, an exact match at the front (several in reverse list order).
struct Headwords {
    std::string text;
    std::vector<size_t> starts;
};

Headwords headwordBlock(const WordArray& all) {
    Headwords h;
    for (const auto& w : all) {
        h.starts.push_back(h.text.size());
        h.text += w->headword();
        h.text += '\0';
    }
    h.starts.push_back(h.text.size());
    return h;
}

WordArray scanHeadwords(const Headwords& h, const WordArray& all, const std::string& keyword) {
    WordArray found, exact;
    const char* text = h.text.data();
    size_t word = 0;
    for (size_t from = 0; word < all.size();) {
        auto hit = static_cast<const char*>(memmem(text + from, h.text.size() - from, keyword.data(), keyword.size()));
        if (!hit) break;
        const size_t at = static_cast<size_t>(hit - text);
        while (h.starts[word + 1] <= at) ++word;
        const size_t end = h.starts[word + 1] - 1;
        if (at + keyword.size() <= end) (end - h.starts[word] == keyword.size() ? exact : found).push_back(all[word]);
        from = h.starts[++word];
    }
    if (exact.empty()) return found;
    std::reverse(exact.begin(), exact.end());
    exact.insert(exact.end(), found.begin(), found.end());
    return exact;
}

struct Figure {
    const char* name;
    std::vector<double> ours, floor;
    double target;
};

// Runs both sides in turn, in alternating order (warm-up rounds not counted), checks that each
// round did the same work on both sides, prints the figure.
bool measure(Figure& f, int runs, int warmup, const std::function<double()>& ours, const std::function<double()>& floor,
             const std::function<bool(double, double)>& same) {
    for (int i = 0; i < runs + warmup; ++i) {
        double a = 0, b = 0, resultA = 0, resultB = 0;
        if (i % 2) {
            b = seconds([&] { resultB = floor(); });
            a = seconds([&] { resultA = ours(); });
        } else {
            a = seconds([&] { resultA = ours(); });
            b = seconds([&] { resultB = floor(); });
        }
        if (!same(resultA, resultB)) {
            os::log::error(std::string(f.name) + ": round " + std::to_string(i) + " gave different work (" +
                           std::to_string(resultA) + ", " + std::to_string(resultB) + ")");
            return false;
        }
        if (i >= warmup) {
            f.ours.push_back(a);
            f.floor.push_back(b);
        }
    }
    double ratio = median(f.ours) / median(f.floor);
    std::printf("%-8s %9.3f ms   floor %9.3f ms   ratio %.2f   target <= %.1f   %s\n", f.name, median(f.ours) * 1e3,
                median(f.floor) * 1e3, ratio, f.target, bench::verdict(ratio, f.target));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15, words = 20000;
    bool smoke = false;
    std::optional<fs::path> resources;
    os::CommandLine cl("bench_dictionary");
    cl.option("--runs", "<n>", "rounds of each figure (default 15)", os::CommandLine::number(runs, 10000))
        .option("--words", "<n>", "words of the generated list (default 20,000)", os::CommandLine::number(words, 1000000))
        .option("--resources", "<dir>", "the resource folder", os::CommandLine::text(resources))
        .flag("--smoke", "one round on 500 words (the test run)", [&] { smoke = true; });
    if (auto outcome = cl.parse(argc, argv); outcome != os::CommandLine::Outcome::Run)
        return os::CommandLine::exitStatus(outcome);
    if (smoke) {
        runs = 1;
        words = 500;
    }
    runs = std::max(runs, 1);
    words = std::max(words, 100);

    os::RunLoop::main().reset(true);
    if (resources) os::Bundle::setResourcePath(*resources);
    ui::testing::Environment env;  // a temporary app home and a window, headless

    // A bundle of our own: the program's, with the generated word list.
    fs::path original = os::Bundle::resourcePath();
    os::TempDir bundle("qbank-bench-bundle-");
    for (const auto& e : fs::directory_iterator(original))
        if (e.path().filename() != "english.db")
            fs::create_symlink(fs::absolute(e.path()), bundle.path() / e.path().filename());
    fs::path dbPath = bundle.path() / "english.db";
    std::string error;
    if (!bankmaker::writeDictionary(dbPath, bankmaker::generateWordList(static_cast<size_t>(words)), &error)) {
        os::log::error(error);
        return 1;
    }
    os::Bundle::setResourcePath(bundle.path());
    std::printf("word list: %d generated words, %.1f MB; %d runs each (%s)\n", words, fs::file_size(dbPath) / 1048576.0, runs,
                bench::loadAverage().c_str());

    int failed = 0;
    WordLists lists = EdictionaryDAO().getWordArr();
    const WordArray& all = *lists[WordLists::kAllWordArr];

    Figure read{"read", {}, {}, 1.5};
    const double wordCount = words;
    failed += !measure(
        read, runs, 3, [&] { return static_cast<double>(EdictionaryDAO().getWordArr()[WordLists::kAllWordArr]->size()); },
        [&] { return static_cast<double>(bareRead(dbPath)); },
        [&](double a, double b) { return a == wordCount && b == wordCount; });

    // The search: a letter, two and four, as a user types a word out.
    std::vector<std::string> keywords = {"a", "ea", "stea"};
    const Headwords headwords = headwordBlock(all);
    WordSearch allSearch(lists[WordLists::kAllWordArr]);  // made once with the list, as the floor's block
    for (const auto& k : keywords)
        if (allSearch.find(k) != scanHeadwords(headwords, all, k)) {
            os::log::error("search: the search and its floor differ for \"" + k + "\"");
            return 1;
        }
    Figure search{"search", {}, {}, 1.2};
    failed += !measure(
        search, runs, 3,
        [&] {
            size_t found = 0;
            for (const auto& k : keywords) found += allSearch.find(k).size();
            return static_cast<double>(found);
        },
        [&] {
            size_t found = 0;
            for (const auto& k : keywords) found += scanHeadwords(headwords, all, k).size();
            return static_cast<double>(found);
        },
        [&](double a, double b) { return a > 0 && a == b; });

    // The letter whose matches come nearest half the words.
    std::string half;
    size_t best = 0;
    for (char c = 'a'; c <= 'z'; ++c) {
        size_t n = allSearch.find(std::string(1, c)).size();
        if (half.empty() ||
            std::abs(static_cast<double>(n) - wordCount / 2) < std::abs(static_cast<double>(best) - wordCount / 2)) {
            half = std::string(1, c);
            best = n;
        }
    }
    WordArray results = allSearch.find(half);
    ui::Font font = ui::Font::systemFontOfSize(18);  // the application text size with no setting
    std::vector<std::string> texts;
    for (const auto& w : results) {
        texts.push_back(w->headword());
        texts.push_back(WordRows::subtitle(*w));
    }
    std::printf("results: keyword \"%s\", %zu rows\n", half.c_str(), results.size());
    auto allWords = lists[WordLists::kAllWordArr];
    Figure screen{"results", {}, {}, 1.5};
    ui::Size box{WordRows::textWidth(ui::Screen::bounds().width()), 1000};
    failed += !measure(
        screen, std::max(3, runs / 3), 1,
        [&] {
            auto vc = std::make_shared<FindWordListViewController>();
            vc->setFindWordArr(results);
            vc->setFindWord(half);
            vc->setAllWordArr(allWords);
            vc->view();
            auto& table = *vc->wordListTableView();
            table.layoutIfNeeded();
            return table.rectForRowAtIndexPath({0, static_cast<int>(results.size()) - 1}).maxY();
        },
        [&] {
            double heights = 34.0 * static_cast<double>(results.size());
            for (const auto& t : texts) heights += ui::TextMeasure::sizeWithFont(t, font, box).height;
            return heights;
        },
        [](double a, double b) { return a > 0 && std::abs(a - b) < 1; });

    // Speech of one word, each side with the same voice and prosody.
    SpeechEngine engine;
    engine.setProsody(125, 11, 0.8f);
    cst_voice* voice = register_cmu_us_slt(nullptr);
    feat_set_float(voice->features, "int_f0_target_mean", 125);
    feat_set_float(voice->features, "int_f0_target_stddev", 11);
    feat_set_float(voice->features, "duration_stretch", 0.8f);
    fs::path bareWav = os::Paths::tmp() / "bare.wav";
    Figure speech{"speech", {}, {}, 1.2};
    failed += !measure(
        speech, runs, 2,
        [&] {
            engine.speak("examination");
            return engine.audioPlayer() ? engine.audioPlayer()->duration() : 0.0;
        },
        [&] {
            cst_wave* w = flite_text_to_wave("examination", voice);
            bool wrote = w && cst_wave_save_riff(w, bareWav.c_str()) == CST_OK_FORMAT;
            double length = wrote ? static_cast<double>(w->num_samples) / w->sample_rate : 0.0;
            delete_wave(w);
            fs::remove(bareWav);  // as the engine removes its file: each save makes a new one
            return length;
        },
        [](double a, double b) { return a > 0 && std::abs(a - b) < 1e-6; });

    os::Bundle::setResourcePath(original);
    return failed ? 1 : 0;
}
