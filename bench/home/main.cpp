// The resume point's cost beside what it cannot avoid, on generated banks of runs of 100 and
// 1,000 questions, with the saved replies aligned with the bank and shifted (one question in ten
// has left the bank since the point was saved):
//  check:   getLastLearningRecordByUser and isHaveRecord (read the file, rebuild the questions)
//  rebuild: processingData (rebuild the questions, put back and judge every reply)
// each against TestBuilder::changeJSonToTestArrayByDB of the same test description, measured in
// the same run. Prints each figure's median, the ratio, the target (1.3) and whether it was met.
// Usage: bench_home [--runs N] [--smoke]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Stats.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "home/MainInterfaceViewController1.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Application.h"
#include "practice/functions/TestBuilder.h"
#include "tests/home/GeneratedBank.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using os::Value;

namespace {

constexpr double kTarget = 1.3;

template <class Fn>
double seconds(Fn fn) {
    auto began = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - began).count();
}

// n records: singles of three kinds and a group of three in every ten.
std::vector<generated::Question> runOf(int n) {
    static const char* kinds[] = {"ATEST", "ATEST", "XTEST", "JDTEST", "ATEST", "ATEST", "ATEST"};
    std::vector<generated::Question> out;
    int records = 0;
    for (std::int64_t aid = 1; records < n; ++aid) {
        std::string type = aid % 10 == 0 && records + 3 <= n ? "A3TEST" : kinds[aid % 7];
        out.push_back({aid, type});
        records += type == "A3TEST" ? 3 : 1;
    }
    return out;
}

// A reply per record: the right one, a wrong one or none, in turn.
std::vector<std::string> repliesOf(const std::vector<generated::Question>& run) {
    std::vector<std::string> out;
    for (const auto& q : run)
        for (const auto& answer : q.answers()) {
            size_t k = out.size() % 3;
            out.push_back(k == 0 ? answer : k == 1 ? std::string("D") : std::string());
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    const bool smoke = bench::smoke(argc, argv);
    if (smoke) runs = 1;

    os::RunLoop::main().reset(true);
    os::TempHome home;
    os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "基准"}, {"Value", "benchhome"}}), "saveAppName");
    // The session lives on the application's delegate, which the app makes at launch.
    auto app = std::make_shared<AppDelegate>();
    ui::Application::sharedApplication().setDelegate(app);
    app->userSession().set("userInfo", Value::object({{"UserName", "bench"}, {"Pwd", "x"}}));
    auto screen = std::make_shared<MainInterfaceViewController1>();
    const fs::path bankPath = fs::path(QBHelper::dbSavePath()) / "benchhome.db";

    int failures = 0;
    for (int n : smoke ? std::vector<int>{100} : std::vector<int>{100, 1000}) {
        auto run = runOf(n);
        Value paper = generated::paperOf(run);
        Value point = generated::resumePoint("benchhome", code(StudyFunction::QuickPractice), paper,
                                             generated::testsRecord(run, repliesOf(run)), std::to_string(run.back().aid));
        if (!generated::writeResumeFile(QBHelper::lastLearningRecordSavePath(), "bench", point)) return 1;
        for (bool shifted : {false, true}) {
            std::vector<generated::Question> inBank;
            for (const auto& q : run)
                if (!shifted || q.aid % 10 != 3) inBank.push_back(q);
            if (!generated::writeBank(bankPath, inBank)) return 1;

            std::vector<double> base, check, rebuild;
            for (int i = 0; i < runs + 2; ++i) {  // two warm-up rounds, not counted
                size_t built = 0, restored = 0;
                bool offered = false;
                double tb = 0, tc = 0, tr = 0;
                bench::inTurn(
                    i,
                    [&] {
                        tc = seconds([&] {
                            screen->getLastLearningRecordByUser();
                            offered = screen->isHaveRecord(StudyFunction::QuickPractice);
                        });
                        tr = seconds([&] { restored = screen->processingData().TestsList.size(); });
                    },
                    [&] {
                        tb = seconds([&] {
                            built = TestBuilder::changeJSonToTestArrayByDB(paper).value_or(TestBuilder::QuestionList{}).size();
                        });
                    });
                if (!offered || built == 0 || built != restored) {
                    std::fprintf(stderr, "%d %s: offered %d, %zu built, %zu rebuilt\n", n, shifted ? "shifted" : "aligned",
                                 offered, built, restored);
                    ++failures;
                    break;
                }
                if (i < 2) continue;
                base.push_back(tb);
                check.push_back(tc);
                rebuild.push_back(tr);
            }
            if (base.empty()) continue;
            double b = bench::median(base);
            for (const auto& [name, figures] : {std::pair{"check  ", &check}, std::pair{"rebuild", &rebuild}}) {
                double f = bench::median(*figures);
                double ratio = f / b;
                std::printf("%4d questions, %s, %s: %.3f ms, floor (TestBuilder) %.3f ms, ratio %.2f (target <= %.1f: %s)\n", n,
                            shifted ? "shifted" : "aligned", name, f * 1e3, b * 1e3, ratio, kTarget,
                            bench::verdict(ratio, kTarget));
            }
        }
    }
    return failures ? 1 : 0;
}
