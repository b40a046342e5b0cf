#pragma once
// The exam guide's client: reads the guide list and its articles from the chosen subject's bank
// on a global queue and reports on the main queue to the delegate, with a flag that is NO only
// when the stored reply's "Body" is JSON null (a missing row reads as a reply without "Body").
// The client lives until its read has been reported; the delegate is held weakly.
#include <memory>
#include <string>

#include "core/store/ExamGuideDAO.h"
#include "platform/os/Value.h"

class ExamGuideDelegate {
public:
    virtual ~ExamGuideDelegate() = default;
    virtual void didGetExamGuide(bool ok, const os::Value& json) {}
    virtual void didGetExamGuideContent(bool ok, const os::Value& json) {}
};

class ExamGuide : public std::enable_shared_from_this<ExamGuide> {
public:
    std::shared_ptr<ExamGuideDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ExamGuideDelegate>& d) { delegate_ = d; }

    // The data-access object of the last read.
    std::shared_ptr<ExamGuideDAO> examGuideDao;

    void getLocalExamGuide();
    // The article whose key is the entry's title.
    void getLocalExamGuideContent(const std::string& title);

private:
    using Callback = void (ExamGuideDelegate::*)(bool ok, const os::Value& json);
    template <class Read>
    void read(Read read, Callback callback);
    std::weak_ptr<ExamGuideDelegate> delegate_;
};
