#pragma once
// The notes client, as far as the answering screen reads notes: the user's own notes on a
// question and one page of everybody's. Both requests show the progress overlay. The subject is
// the "EName" of the session's application information, which the caller passes in (the
// transport knows nothing of the session). One client may run both requests at once.
#include <memory>
#include <string>

#include "core/net/AbstractService.h"
#include "core/net/ApiClient.h"
#include "platform/os/Value.h"

class MyNoteDelegate {
public:
    virtual ~MyNoteDelegate() = default;
    virtual void didGetMyNote(bool ok, const os::Value& json) {}
    virtual void didGetAllNoteByAID(bool ok, const os::Value& json) {}
};

class MyNote : public ApiClient<MyNoteDelegate> {
public:
    std::shared_ptr<AbstractService> abstractService;

    // GET "1.0/json/exam/GetMyNote/<subject>/<question>"; reports didGetMyNote, YES when "Body"
    // holds something.
    void getMyNote(const std::string& subjectEName, const std::string& allTestID);
    // GET "1.0/json/exam/GetAllNoteByAID/<subject>/<question>/<page>", pages from 1; reports
    // didGetAllNoteByAID by the same rule.
    void getAllNoteByAID(const std::string& subjectEName, const std::string& allTestID, int page);
};
