/*
 * Specialises the paged record list for the wrong answers of one category. setUp hands the
 * category to the base. viewWillAppear reloads and fetches. requestPage picks one of three
 * WrongRedo list requests by the order. The WrongRedo replies are forwarded to the base's
 * pageArrived and removalAnswered.
 */
#include "records/study/ErrorRedoDetailViewController.h"

#include "core/session/ScreenKit.h"
#include "platform/os/Bundle.h"
#include "records/study/RecordRows.h"

using os::Value;

const RecordPageViewController::Texts& ErrorRedoDetailViewController::texts() const {
    static const Texts kTexts{"errorTestsCell", "错题重做", "已经是最后一页了",      "快速翻页",
                              "移除错题",       "错题重做", StudyFunction::WrongRedo};
    return kTexts;
}

void ErrorRedoDetailViewController::setUp(Setup entry) {
    setCategory(entry.softEName, entry.sbjid, entry.testsCount);
    redoCategory_ = entry.redoCategory;
    subject1_ = entry.subject1;
}

void ErrorRedoDetailViewController::viewWillAppear(bool) {
    setTitle(subject1_);
    reload();
    fetch();
}

bool ErrorRedoDetailViewController::requestPage() {
    auto size = std::to_string(recordpage::kPageSize);
    auto page = std::to_string(pageIndex());
    // The request is chosen as a member-function pointer by the order. An order matching none of
    // the three leaves it null.
    void (WrongRedo::*request)(const std::string&, const std::string&, const std::string&, const std::string&) = nullptr;
    if (redoCategory_ == recordrows::kBySubject) request = &WrongRedo::testToSbjIds;
    if (redoCategory_ == recordrows::kByTime) request = &WrongRedo::testToTime;
    if (redoCategory_ == recordrows::kByCount) request = &WrongRedo::testToErrorCount;
    // With no request chosen, false goes back to the base and nothing is sent.
    if (!request) return false;
    // A fresh WrongRedo for each request replaces the previous one. Its replies come to this
    // controller.
    wrongRedoBll_ = std::make_shared<WrongRedo>();
    wrongRedoBll_->setDelegate(self<WrongRedoDelegate>());
    ((*wrongRedoBll_).*request)(softEName(), size, page, sbjid());
    return true;
}

void ErrorRedoDetailViewController::requestRemoval() {
    wrongRedoBll_ = std::make_shared<WrongRedo>();
    wrongRedoBll_->setDelegate(self<WrongRedoDelegate>());
    wrongRedoBll_->removeToAllTestIDs(softEName(), deleteList());
}

void ErrorRedoDetailViewController::didGetTests(bool ok, const Value& json) { pageArrived(ok, json); }

void ErrorRedoDetailViewController::pageFailed(const Value& json) {
    // A failed page disables browsing and shows an alert titled with the category name. The
    // bundle's "nodataMessage" is passed to failureText along with the reply.
    browseButton()->setEnabled(false);
    kit::alert(subject1_, kit::failureText(json, os::Bundle::localizedString("nodataMessage")), {"OK"});
}

void ErrorRedoDetailViewController::didRemoveToAllTestIDs(bool ok, const Value& json) { removalAnswered(ok, json); }
