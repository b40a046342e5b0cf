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

    // What the opener hands over before the view loads.
    struct Setup {
        ExamMode currentMode = ExamMode::Practice;  // browsing the answers is for a test
        std::optional<std::string> chapterID{};
        bool chapterPractice = false;  // files the result in kChapterTestList, else kChapterCheckList
        std::weak_ptr<TestResultViewDelegate> delegate{};
    };
    void setUp(Setup setup);

    const std::shared_ptr<ui::ImageView>& imageViewForTesting() const { return imageView_; }
    const std::shared_ptr<ui::Label>& lblYIDACountForTesting() const { return lblYIDACount_; }
    const std::shared_ptr<ui::Label>& lblDADUICountForTesting() const { return lblDADUICount_; }
    const std::shared_ptr<ui::Label>& lblPercentForTesting() const { return lblPercent_; }
    const std::shared_ptr<ui::Label>& lblTotalCountForTesting() const { return lblTotalCount_; }
    const std::shared_ptr<ui::View>& accuracyViewForTesting() const { return accuracyView_; }
    const std::shared_ptr<ui::Button>& btnBrowseForTesting() const { return btnBrowse_; }
    const std::shared_ptr<ui::Button>& btnExitForTesting() const { return btnExit_; }

    void loadView() override;
    void viewDidLoad() override;
    // The share right: right / answered * 100 in single precision, 0 without answers.
    static float share(int answered, int right);

private:
    void browseClick();
    void exitClick();
    void newResultDic(int answered, int right, float percent);
    void saveRecord();

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> lblYIDACount_, lblDADUICount_, lblPercent_, lblTotalCount_;
    std::shared_ptr<ui::View> accuracyView_;
    std::shared_ptr<ui::Button> btnBrowse_, btnExit_;
    os::Value resultDic_;
    Setup setup_;
};
