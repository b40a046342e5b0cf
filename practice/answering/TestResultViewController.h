#pragma once
// The result overlay "testResult": laid over the whole window when a run is submitted, it shows
// how many questions were answered and answered right, the share right, the number of questions
// and a pass or fail picture, and files a chapter result record. Its two buttons hand control
// back to the answering screen (its delegate), which then shows the run in reading mode.
#include <memory>
#include <optional>
#include <string>

#include "core/session/StudyCodes.h"
#include "platform/os/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class TestPager;
class TestResultViewController;

class TestResultViewDelegate {
public:
    virtual ~TestResultViewDelegate() = default;
    virtual std::shared_ptr<TestPager> testPager() const = 0;
    virtual void resultBrowseClick(TestResultViewController& overlay) {}
    virtual void resultViewExitClick(TestResultViewController& overlay) {}
};

class TestResultViewController : public ui::ViewController {
public:
    static constexpr const char* kIdentifier = "testResult";
    // The result lists in Documents/yizuo.
    static constexpr const char* kChapterTestList = "tkChapterTestArr";
    static constexpr const char* kChapterCheckList = "tkChapterCheckArr";

    // Set by the opener before the view loads.
    bool isChapterTest = false;
    std::weak_ptr<TestResultViewDelegate> delegate;
    std::optional<std::string> chapterID;
    ExamMode currentMode = ExamMode::Practice;

    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> lblYIDACount, lblDADUICount, lblPercent, lblTotalCount;
    std::shared_ptr<ui::View> accuracyView;
    std::shared_ptr<ui::Button> btnBrowse, btnExit;
    os::Value resultDic;

    void loadView() override;
    void viewDidLoad() override;
    void browseClick();
    void exitClick();
    // The share right: right / answered * 100 in single precision, 0 without answers.
    static float share(int answered, int right);
    void newResultDic(int answered, int right, float percent);
    void saveRecord();
};
