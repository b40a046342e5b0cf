#pragma once
// "errorRedoDetail": the signed-in user's wrong answers of one category in one of three orders
// ("按科目显示" by question subject, "遗忘曲线" by time band, "出错频率" by error-count band), a
// server page at a time (see RecordPageViewController). Its requests show the overlay.
#include <cstdint>
#include <memory>
#include <string>

#include "core/net/WrongRedo.h"
#include "records/study/RecordPageViewController.h"

class ErrorRedoDetailViewController : public RecordPageViewController, public WrongRedoDelegate {
public:
    static constexpr const char* kIdentifier = "errorRedoDetail";

    // The opener's category.
    struct Setup {
        std::string softEName{};
        std::string redoCategory{};  // the order
        std::string subject1{};      // the category's name, the title
        std::string sbjid{};         // the question subject's id, or the band's code
        std::int64_t testsCount = 0;
    };
    void setUp(Setup entry);

    void viewWillAppear(bool animated) override;
    void didGetTests(bool ok, const os::Value& json) override;
    void didRemoveToAllTestIDs(bool ok, const os::Value& json) override;

protected:
    const Texts& texts() const override;
    std::string listTitle() const override { return subject1_; }
    bool requestPage() override;
    void requestRemoval() override;
    void pageFailed(const os::Value& json) override;

private:
    std::string subject1_;
    std::string redoCategory_;
    std::shared_ptr<WrongRedo> wrongRedoBll_;
};
