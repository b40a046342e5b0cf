#pragma once
// A guide article "examGuideContent": the entry's article from the bank, shown as content that
// runs no script (bank HTML is never trusted). A stored null shows the stored "Message"; an
// article missing or not text shows "获取失败！".
#include <memory>
#include <string>

#include "home/content/ExamGuide.h"
#include "platform/os/Value.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class ExamGuideContentViewController : public ui::ViewController, public ExamGuideDelegate {
public:
    static constexpr const char* kIdentifier = "examGuideContent";

    // What the opener hands over: the guide entry {"InfoID", "Title"} and the subject's "Value".
    struct Setup {
        os::Value rowValue = {};
        std::string softName = {};
    };
    void setUp(Setup setup) { setup_ = std::move(setup); }

    const std::shared_ptr<ui::WebView>& contentWebViewForTesting() const { return contentWebView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didGetExamGuideContent(bool ok, const os::Value& json) override;

private:
    void showWebView(const os::Value& json);

    Setup setup_;
    std::shared_ptr<ExamGuide> examGuideBll_;
    std::shared_ptr<ui::WebView> contentWebView_;
};
