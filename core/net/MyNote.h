#pragma once
// The notes client: the user's notes (on one question, or a page on all questions of the
// subject), a page of everybody's notes on a question, adding, changing and deleting a note, and
// the test description of one question so that a note's question can be opened.
//
// The subject (the "EName" of the session's application information) and the question id are
// the caller's to read from the session, on the main thread, and to pass in: the transport knows
// nothing of the session, and a request started on another thread then reads nothing shared.
// One client may run several requests at once; each reply reaches the delegate on the main
// thread, also when the client itself has been let go.
#include <cstdint>
#include <memory>
#include <string>

#include "core/net/AbstractService.h"
#include "core/net/ApiClient.h"
#include "platform/os/Value.h"

class MyNoteDelegate {
public:
    virtual ~MyNoteDelegate() = default;
    virtual void didGetMyNotes(bool ok, const os::Value& json) {}
    virtual void didGetMyNote(bool ok, const os::Value& json) {}
    virtual void didGetAllNoteByAID(bool ok, const os::Value& json) {}
    virtual void didSetUserNoteByID(bool ok, const os::Value& json) {}
    virtual void didDeleteUserNote(bool ok, const os::Value& json) {}
    virtual void didFTbyAID(bool ok, const os::Value& json) {}
};

class MyNote : public ApiClient<MyNoteDelegate> {
public:
    std::shared_ptr<AbstractService> abstractService;

    // GET "1.0/json/exam/GetMyNote/<subject>/<question>" (overlay); didGetMyNote by listRule.
    void getMyNote(const std::string& subjectEName, const std::string& allTestID);
    // GET "1.0/json/exam/GetAllNoteByAID/<subject>/<question>/<page>", pages from 1 (overlay);
    // didGetAllNoteByAID by listRule.
    void getAllNoteByAID(const std::string& subjectEName, const std::string& allTestID, int page);
    // GET "1.0/json/exam/GetMyNotes/<subject>/<page>", the overlay for page 1 only;
    // didGetMyNotes by listRule.
    void GetMyNotes(const std::string& subjectEName, int page);
    // POST of json (see noteBody) to "1.0/json/exam/SetUserNoteByID/<subject>/<question>"
    // (overlay); didSetUserNoteByID by savedRule. The reply's "Message" is the saved note's id.
    void setUserNoteByID(const std::string& subjectEName, const std::string& json, std::int64_t allTESTID);
    // GET "1.0/json/exam/DeleteUserNote/<note id>/<subject>" (overlay); didDeleteUserNote by
    // savedRule.
    void deleteUserNote(std::int64_t noteId, const std::string& appE);
    // GET "1.0/json/exam/FTbyAID/<subject>/<question>" (overlay): a test description holding that
    // one question; didFTbyAID when "Body" is not JSON null.
    void fTbyAID(const std::string& subjectEName, const std::string& allTestID);

    // The body of a save: a JSON array of one {"Key": key, "Value": text}; key 0 adds a note,
    // a note's id changes that note.
    static std::string noteBody(std::int64_t key, const std::string& text);

    // The lists succeed when "Body" is an array holding at least one item.
    static bool listRule(const os::Value& reply);
    // Saving and deleting succeed when "Body" reads as an integer other than 0 (true counts).
    static bool savedRule(const os::Value& reply);
    // The items of a list without repeated "ID" (the first kept), in order; an array whatever
    // body is.
    static os::Value withoutRepeats(const os::Value& body);
};
