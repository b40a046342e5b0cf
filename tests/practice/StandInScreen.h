#pragma once
// A stand-in for the answering screen, for the tests of the question pages and the browser host:
// a paging scroll view holding the three web views, the run and its settings as plain fields,
// and every operation a page calls written down, in order, in calls.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "practice/pages/BaseTestHtmlViewController.h"
#include "practice/answering/ExammingScreen.h"
#include "practice/pages/TestHtmlVCFactory.h"
#include "practice/answering/TestPager.h"

namespace practicetest {

class StandInScreen : public ExammingScreen {
public:
    std::shared_ptr<TestPager> pager = std::make_shared<TestPager>();
    int mode = 0;
    bool showExplain = false;
    bool firstHud = false;
    // Where the pages stand on the screen's view.
    ui::Rect pageArea{0, 0, 320, 480};
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ui::WebView> webViews[3];
    // The page controllers, one per web view (the screen owns them).
    BaseTestHtmlViewController::Ptr pages[3];
    std::vector<std::string> calls;
    // Called after each call is written down (the browser host prints it).
    std::function<void(const std::string&)> onCall;

    std::shared_ptr<TestPager> testPager() const override { return pager; }
    ExamMode currentMode() const override { return static_cast<ExamMode>(mode); }
    bool isShowExplain() const override { return showExplain; }
    bool isFirstHud() const override { return firstHud; }
    std::shared_ptr<ui::WebView> myWebView1() const override { return webViews[0]; }
    std::shared_ptr<ui::WebView> myWebView2() const override { return webViews[1]; }
    std::shared_ptr<ui::WebView> myWebView3() const override { return webViews[2]; }

    void analysisClick() override { note("analysisClick"); }
    void openMyNote() override { note("openMyNote"); }
    void errorFeedback() override { note("errorFeedback"); }
    void favClick() override { note("favClick"); }
    void againTest() override { note("againTest"); }
    void markClick(ui::View* sender) override { note(sender ? "markClick:sender" : "markClick"); }
    void markExamPapers(bool currentOnly) override { note(currentOnly ? "markExamPapers:YES" : "markExamPapers:NO"); }
    void saveToLastLearningRecord() override { note("saveToLastLearningRecord"); }

    void loadView() override {
        auto root = std::make_shared<ui::View>(ui::Screen::bounds());
        scroll = std::make_shared<ui::ScrollView>(pageArea);
        scroll->setPagingEnabled(true);
        root->addSubview(scroll);
        const double w = pageArea.width();
        for (int i = 0; i < 3; ++i) {
            webViews[i] = std::make_shared<ui::WebView>(ui::Rect{w * i, 0, w, pageArea.height()});
            webViews[i]->setTag(i + 1);
            scroll->addSubview(webViews[i]);
        }
        setView(root);
    }

    // Builds the page of question index in web view slot (0 to 2), placed at that question, with
    // a fresh controller; done runs when it has loaded. Null for a type without pages.
    BaseTestHtmlViewController::Ptr loadPage(int slot, size_t index, std::function<void()> done = {}) {
        view();
        auto& wv = webViews[slot];
        const double w = pageArea.width();
        wv->setFrame({w * static_cast<double>(index), 0, w, pageArea.height()});
        scroll->setContentSize({w * static_cast<double>(pager->testArray.size()), pageArea.height()});
        pager->currentLoadTest = pager->testArray.at(index);
        auto self = std::static_pointer_cast<ExammingScreen>(shared_from_this());
        pages[slot] = TestHtmlVCFactory::createTestHtmlVC(pager->currentLoadTest->type.value_or(""), self, wv);
        if (pages[slot]) pages[slot]->AsynloadWebViewHtml(done ? std::move(done) : [] {});
        return pages[slot];
    }

    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

protected:
    void note(const std::string& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }
};

}  // namespace practicetest
