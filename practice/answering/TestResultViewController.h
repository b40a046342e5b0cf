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

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& lblYIDACount() const { return lblYIDACount_; }
    const std::shared_ptr<ui::Label>& lblDADUICount() const { return lblDADUICount_; }
    const std::shared_ptr<ui::Label>& lblPercent() const { return lblPercent_; }
    const std::shared_ptr<ui::Label>& lblTotalCount() const { return lblTotalCount_; }
    const std::shared_ptr<ui::View>& accuracyView() const { return accuracyView_; }
    const std::shared_ptr<ui::Button>& btnBrowse() const { return btnBrowse_; }
    const std::shared_ptr<ui::Button>& btnExit() const { return btnExit_; }

    void loadView() override;
    void viewDidLoad() override;
    void browseClick();
    void exitClick();
    // The share right: right / answered * 100 in single precision, 0 without answers.
    static float share(int answered, int right);

private:
    void newResultDic(int answered, int right, float percent);
    void saveRecord();

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> lblYIDACount_, lblDADUICount_, lblPercent_, lblTotalCount_;
    std::shared_ptr<ui::View> accuracyView_;
    std::shared_ptr<ui::Button> btnBrowse_, btnExit_;
    os::Value resultDic_;
};
