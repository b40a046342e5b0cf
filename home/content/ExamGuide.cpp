/*
 * Runs a bank read on a global queue and hands its result back on the main queue. The delegate
 * receives a flag that is true whenever "Body" is not JSON null.
 */
#include "home/content/ExamGuide.h"

#include "platform/os/Dispatch.h"

template <class Read>
void ExamGuide::read(Read read, Callback callback) {
    // The bank is read with the subject of this moment, whatever the main thread does meanwhile.
    auto dao = std::make_shared<ExamGuideDAO>("");
    examGuideDao = dao;
    // shared_from_this requires the client to be owned by a shared_ptr; the screens create it with
    // make_shared.
    auto self = shared_from_this();
    os::dispatch::globalAsync([self, dao, read, callback] {
        os::Value json = read(*dao);
        os::dispatch::mainAsync([self, json = std::move(json), callback] {
            // The delegate is locked only at report time, so a delegate destroyed meanwhile is not
            // called and the result is dropped.
            if (auto d = self->delegate()) ((*d).*callback)(!json["Body"].isNull(), json);
        });
    });
}

void ExamGuide::getLocalExamGuide() {
    read([](const ExamGuideDAO& dao) { return dao.getExamGuideList(); }, &ExamGuideDelegate::didGetExamGuide);
}

void ExamGuide::getLocalExamGuideContent(const std::string& title) {
    read([title](const ExamGuideDAO& dao) { return dao.getExamGuideContent(title); },
         &ExamGuideDelegate::didGetExamGuideContent);
}
