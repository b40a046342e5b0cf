#pragma once
// A test world for the practice engine: the core's (headless environment with the manual clock,
// application delegate, reference server on demand), the subject "quenlowcore" chosen, the
// practice screens registered, a scripted web engine recording every page script, and the
// answering screen's stand-in on the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/store/BaseDAO.h"
#include "core/store/Questions.h"
#include "platform/os/Dispatch.h"
#include "platform/os/UserDefaults.h"
#include "platform/os/Value.h"
#include "platform/ui/WebView.h"
#include "practice/pages/PictureFetch.h"
#include "practice/PracticeScreens.h"
#include "tests/core/session/ScreenFixture.h"
#include "tests/practice/StandInScreen.h"

namespace practicetest {

namespace fs = std::filesystem;
using os::Value;

// Whether a page's HTML holds a part, and how often.
inline bool has(const std::string& html, const std::string& part) { return html.find(part) != std::string::npos; }
inline size_t count(const std::string& html, const std::string& part) {
    size_t n = 0;
    for (size_t at = html.find(part); at != std::string::npos; at = html.find(part, at + part.size())) ++n;
    return n;
}

// A question record as the builder makes them.
struct SampleQuestion {
    std::string type = "ATEST";
    std::string aid = "1";
    std::string title = "Question";
    std::vector<std::pair<std::string, std::string>> options = {{"A", "yes"}, {"B", "no"}};
    std::string answer = "A";
    std::optional<std::string> explain = "Because.";
    std::optional<std::string> front{};
    bool first = false;
    bool fav = false;
};

inline Questions::Ptr makeQuestion(const SampleQuestion& s) {
    auto q = Questions::make();
    q->type = s.type;
    q->AllTestID = s.aid;
    q->AllTest_EplID = s.aid;
    q->style = "Style";
    q->styleID = "1";
    q->Style_Explain = "Style explained.";
    q->IsFirst = s.first;
    q->MainTitle = s.title;
    q->FrontTitle = s.front;
    if (s.type != "JDTEST" && s.type != "TKTEST") {
        q->ChoiceItems.emplace();
        for (const auto& [name, text] : s.options) q->ChoiceItems->push_back({name, text});
    }
    q->Answer = s.answer;
    q->Explain = s.explain;
    q->IsFav = s.fav;
    return q;
}

class PracticeTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        engine = std::make_shared<ui::ScriptedWebEngine>();
        engine->answer = [this](ui::WebView&, const std::string& script) {
            return script == "document.getElementById('textarea_reply').value" ? textAreaValue : std::string();
        };
        ui::WebEngine::setShared(engine);
        chooseSubject("quenlowcore");
        registerPracticeScreens();
        screen = std::make_shared<StandInScreen>();
        env.show(screen);
    }
    void TearDown() override {
        if (server) server->releaseStalls();
        os::dispatch::waitForGlobalIdle();
        pictures::setTimeoutForTesting(0);
        ScreenFixture::TearDown();
    }

    static void chooseSubject(const std::string& value) {
        os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "综合英语"}, {"Value", value}}),
                                                           "saveAppName");
    }
    static fs::path bankPath() { return BaseDAO().getDBPath("").value(); }
    static void installSampleBank() {
        fs::create_directories(bankPath().parent_path());
        fs::copy_file(fs::path(QBANK_SAMPLEDATA_DIR) / "banks" / "quenlowcore.db", bankPath(),
                      fs::copy_options::overwrite_existing);
    }

    // The run, in order.
    void setRun(std::vector<Questions::Ptr> run) { screen->pager = std::make_shared<TestPager>(std::move(run)); }
    void setRun(const std::vector<SampleQuestion>& samples) {
        std::vector<Questions::Ptr> run;
        for (const auto& s : samples) run.push_back(makeQuestion(s));
        setRun(std::move(run));
    }

    // Loads the page of question index into web view slot and waits until its after-load steps ran.
    // The flag outlives a wait that gave up: a page built under heavy load may finish after it.
    BaseTestHtmlViewController::Ptr load(size_t index, int slot = 0) {
        auto done = std::make_shared<bool>(false);
        auto page = screen->loadPage(slot, index, [done] { *done = true; });
        if (!page) return page;
        EXPECT_TRUE(waitFor([&] { return *done; }, 60)) << "the page of question " << index << " did not load";
        return page;
    }
    std::string htmlOf(int slot = 0) const { return screen->webViews[slot]->page().html; }
    // The page asks to go to url, as a tap would; true when it was let through.
    bool navigate(const std::string& url, int slot = 0) {
        return ui::ScriptedWebEngine::navigate(*screen->webViews[slot], url);
    }
    std::vector<std::string> takeScripts() { return std::exchange(engine->scripts, {}); }
    fs::path pictureFolder() const { return QBHelper::imageSavePath().value(); }

    std::shared_ptr<ui::ScriptedWebEngine> engine;
    std::shared_ptr<StandInScreen> screen;
    std::string textAreaValue;
};

}  // namespace practicetest
