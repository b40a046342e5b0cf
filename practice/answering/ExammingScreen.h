#pragma once
// What the question pages need of the answering screen ("examming"): the run and how it is
// shown, its three recycled web views, and the operations a page's commands call. The answering
// screen implements it; the pages refer to it without owning it (the screen owns its pages).
// Main thread only.
#include <memory>

#include "core/session/StudyCodes.h"
#include "platform/ui/ViewController.h"

class TestPager;
namespace ui {
class WebView;
}

class ExammingScreen : public ui::ViewController {
public:
    // The run: its questions, the one on screen and the one whose page is being built.
    virtual std::shared_ptr<TestPager> testPager() const = 0;
    virtual ExamMode currentMode() const = 0;
    // The explanation switch of the options panel.
    virtual bool isShowExplain() const = 0;
    // Set while the screen loads its pages for the first time.
    virtual bool isFirstHud() const = 0;
    // The web views with tags 1, 2 and 3.
    virtual std::shared_ptr<ui::WebView> myWebView1() const = 0;
    virtual std::shared_ptr<ui::WebView> myWebView2() const = 0;
    virtual std::shared_ptr<ui::WebView> myWebView3() const = 0;

    // The operations behind a page's commands.
    virtual void analysisClick() = 0;
    virtual void openMyNote() = 0;
    virtual void errorFeedback() = 0;
    virtual void favClick() = 0;
    virtual void againTest() = 0;
    // Submit. The page's 批阅 passes no sender; the screen's own button passes itself.
    virtual void markClick(ui::View* sender) = 0;
    // currentOnly YES logs the answer on screen; NO submits the run.
    virtual void markExamPapers(bool currentOnly) = 0;
    virtual void saveToLastLearningRecord() = 0;
};
