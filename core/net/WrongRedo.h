#pragma once
// The wrong-answer client: the signed-in user's missed questions counted by question subject, by
// time band and by error-count band, one page of a category, removal, and the most-missed
// ranking. Every request shows the progress overlay.
#include <memory>
#include <string>
#include <vector>

#include "core/net/ApiClient.h"
#include "core/net/WrongRedoService.h"
#include "platform/os/Value.h"

class WrongRedoDelegate {
public:
    virtual ~WrongRedoDelegate() = default;
    virtual void didSubjectInfoList(bool ok, const os::Value& json) {}
    virtual void didGetListToTime(bool ok, const os::Value& json) {}
    virtual void didGetListToErrorCount(bool ok, const os::Value& json) {}
    virtual void didGetTests(bool ok, const os::Value& json) {}
    virtual void didRemoveToAllTestIDs(bool ok, const os::Value& json) {}
    virtual void didErrorTestRank(bool ok, const os::Value& json) {}
};

class WrongRedo : public ApiClient<WrongRedoDelegate> {
public:
    std::shared_ptr<WrongRedoService> wrongRedoService;

    // GET "1.0/json/exam/errortest/subjectinfolist/<subject>": [{"Sbjid", "Subject1", "TestNum"}].
    void subjectInfoList(const std::string& subject);
    // GET ".../GetListToTime/<subject>" and ".../GetListToErrorCount/<subject>": [{"Key", "Value"}].
    void getListToTime(const std::string& subject);
    void getListToErrorCount(const std::string& subject);
    // The three counts report YES when "Body" holds an element.

    // One page of a category: GET ".../TestToSbjIds|TestToTime|TestToErrorCount/<subject>/<size>/
    // <page>/<value>" (the question subject's id, or the band's code); each reports didGetTests,
    // YES when "Body" is not null.
    void testToSbjIds(const std::string& subject, const std::string& pageSize, const std::string& pageIndex,
                      const std::string& sbjids);
    void testToTime(const std::string& subject, const std::string& pageSize, const std::string& pageIndex,
                    const std::string& timeSymbol);
    void testToErrorCount(const std::string& subject, const std::string& pageSize, const std::string& pageIndex,
                          const std::string& numSymbol);
    // GET ".../RemoveToAllTestIDs/<subject>/<ids>", the ids without repeats joined by ","; reports
    // didRemoveToAllTestIDs with ServerReply::bodyIsTrue.
    void removeToAllTestIDs(const std::string& subject, const std::vector<std::string>& ids);
    // GET "1.0/json/exam/GetErrorTestRank/<subject>"; reports didErrorTestRank with
    // errorTestRankRule. A null "Body" fails with the "nodataMessage" text as its "Message".
    void errorTestRank(const std::string& subject);

    static bool errorTestRankRule(const os::Value& reply);

private:
    using Request = void (WrongRedoService::*)(const std::string& url);
    void fetch(Request request, const char* format, std::initializer_list<std::string_view> args, Callback callback,
               ServerReply::Rule rule, Adapt adapt = {});
};
