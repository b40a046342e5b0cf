// The notes client against the reference server: paths, success rules, and the server's own
// rules (a signed-in user; changes by the author alone; pages of 10, newest first).
#include "core/net/MyNote.h"
#include "tests/core/net/NetFixture.h"

using os::Value;

namespace {

// Each of the six MyNoteDelegate callbacks is logged under its own name, so a test can check which
// callback an operation answered through.
struct NoteRecorder : CallLog, MyNoteDelegate {
    void didGetMyNotes(bool ok, const Value& json) override { add("didGetMyNotes", ok, json); }
    void didGetMyNote(bool ok, const Value& json) override { add("didGetMyNote", ok, json); }
    void didGetAllNoteByAID(bool ok, const Value& json) override { add("didGetAllNoteByAID", ok, json); }
    void didSetUserNoteByID(bool ok, const Value& json) override { add("didSetUserNoteByID", ok, json); }
    void didDeleteUserNote(bool ok, const Value& json) override { add("didDeleteUserNote", ok, json); }
    void didFTbyAID(bool ok, const Value& json) override { add("didFTbyAID", ok, json); }
};

class NotesClientTest : public NetFixture {
protected:
    // One client and one recorder serve every operation of a test, so whatever one run leaves
    // behind (the session cookie, for example) carries into the next.
    void SetUp() override {
        NetFixture::SetUp();
        startServer();
        recorder = std::make_shared<NoteRecorder>();
        client = std::make_shared<MyNote>();
        client->setDelegate(recorder);
    }
    // Signs in with a synchronous POST on a throwaway service, so the session cookie lands in the
    // shared HTTP client's jar and the note client's later requests count as that user's. Because
    // the ASSERT sits in a void helper, a failed login ends only the helper, not the test.
    void signIn(const std::string& name, const std::string& password) {
        auto reply = std::make_shared<AbstractService>()->doPostSynchronousRequest(
            ServerApi::apiUrl("1.0/json/User/login"), Value::object({{"UserName", name}, {"Pwd", password}}).toJson());
        ASSERT_TRUE(reply["Body"].isObject()) << reply.toJson();
    }
    // Runs one operation and gives what the delegate heard.
    CallLog::Call run(const std::function<void(MyNote&)>& op) {
        // Clearing first makes nextCall wait for this operation's own callback rather than an
        // earlier one.
        recorder->calls.clear();
        op(*client);
        // The call is returned by copy, so it stays valid after the next run clears the log.
        return nextCall(*recorder);
    }
    // Gives the "ID" of each item of "Body", in order, so a whole page can be compared in one
    // expectation.
    static std::vector<std::int64_t> ids(const Value& reply) {
        std::vector<std::int64_t> out;
        for (const auto& n : reply["Body"].items()) out.push_back(n["ID"].intValue());
        return out;
    }
    std::shared_ptr<NoteRecorder> recorder;
    std::shared_ptr<MyNote> client;
};

// listRule holds only for a non-empty array "Body". savedRule holds for true, a nonzero number, or
// a number in text, and fails for false, zero, null, a missing "Body", an array or an object.
TEST_F(NotesClientTest, SuccessRulesReadTheBody) {
    struct Case {
        const char* name;
        Value reply;
        bool list, saved;
    };
    const Case cases[] = {
        {.name = "items", .reply = Value::object({{"Body", Value::array({Value::object()})}}), .list = true, .saved = false},
        {.name = "empty list", .reply = Value::object({{"Body", Value::array()}}), .list = false, .saved = false},
        {.name = "null", .reply = Value::object({{"Body", Value::null()}}), .list = false, .saved = false},
        {.name = "missing", .reply = Value::object(), .list = false, .saved = false},
        {.name = "an object is no list",
         .reply = Value::object({{"Body", Value::object({{"a", 1}})}}),
         .list = false,
         .saved = false},
        {.name = "true", .reply = Value::object({{"Body", true}}), .list = false, .saved = true},
        {.name = "false", .reply = Value::object({{"Body", false}}), .list = false, .saved = false},
        {.name = "a number", .reply = Value::object({{"Body", 7}}), .list = false, .saved = true},
        {.name = "zero", .reply = Value::object({{"Body", 0}}), .list = false, .saved = false},
        {.name = "a number as text", .reply = Value::object({{"Body", "12"}}), .list = false, .saved = true},
    };
    for (const auto& c : cases) {
        // Puts the case's name into any failure inside the loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MyNote::listRule(c.reply), c.list);
        EXPECT_EQ(MyNote::savedRule(c.reply), c.saved);
    }
}

// withoutRepeats keeps the first note of each "ID" in its original place. For example, 5,3,5,1,3
// gives 5,3,1. Input that is not an array gives an empty array.
TEST(NotesWithoutRepeats, KeepsTheFirstOfEachIdInOrder) {
    auto ids = [](const Value& list) {
        std::vector<std::int64_t> out;
        for (const auto& n : list.items()) out.push_back(n["ID"].intValue());
        return out;
    };
    auto notes = [](std::initializer_list<std::int64_t> list) {
        Value out = Value::array();
        for (auto id : list) out.push_back(Value::object({{"ID", id}}));
        return out;
    };
    EXPECT_EQ(ids(MyNote::withoutRepeats(notes({5, 3, 5, 1, 3}))), (std::vector<std::int64_t>{5, 3, 1}));
    EXPECT_TRUE(MyNote::withoutRepeats(Value::object({{"ID", 1}})).isArray()) << "not a list: none";
    EXPECT_TRUE(MyNote::withoutRepeats(Value()).empty());

    // A hostile reply of many notes, each id twice: one pass, half kept.
    Value many = Value::array();
    // i/2 gives the ids 0,0,1,1,…,99999,99999: 200000 notes but only 100000 distinct ids.
    for (std::int64_t i = 0; i < 200000; ++i) many.push_back(Value::object({{"ID", i / 2}}));
    EXPECT_EQ(MyNote::withoutRepeats(many).size(), 100000u);
}

// Without a session the server refuses, with a null "Body" and a message. Signed in, the sample
// data's thirteen notes for this question come as a page of ten, then three, then an empty page.
TEST_F(NotesClientTest, ListsNeedASignedInUserAndComeNewestFirstInPagesOfTen) {
    auto call = run([](MyNote& c) { c.getAllNoteByAID("quenlowcore", "11", 1); });
    EXPECT_FALSE(call.ok);
    EXPECT_TRUE(call.json["Body"].isNull());
    EXPECT_EQ(call.json["Message"], Value("请先登录"));

    signIn("student1", "Pass1234");
    call = run([](MyNote& c) { c.getAllNoteByAID("quenlowcore", "11", 1); });
    EXPECT_EQ(call.callback, "didGetAllNoteByAID");
    EXPECT_TRUE(call.ok);
    // This order is the one the server gives for the sample data on its first page.
    EXPECT_EQ(ids(call.json), (std::vector<std::int64_t>{611, 608, 607, 606, 605, 604, 602, 601, 603, 610}));
    call = run([](MyNote& c) { c.getAllNoteByAID("quenlowcore", "11", 2); });
    EXPECT_EQ(ids(call.json), (std::vector<std::int64_t>{609, 612, 613}));
    // The first note on page two holds 2000 × 30 = 60000 bytes of text, which checks that a long
    // note is not cut short anywhere along the way.
    EXPECT_EQ(call.json["Body"].at(0)["UserNoteContent"].stringValue().size(), 2000u * 30u) << "the long note whole";
    call = run([](MyNote& c) { c.getAllNoteByAID("quenlowcore", "11", 3); });
    // A page past the end comes as an empty array, which listRule judges a failure, yet the reply
    // is still passed on.
    EXPECT_FALSE(call.ok) << "past the end";
    EXPECT_EQ(call.json["Body"], Value::array());

    call = run([](MyNote& c) { c.getMyNote("quenlowcore", "1"); });
    EXPECT_EQ(call.callback, "didGetMyNote");
    // getMyNote passes the list on as the server filed it, repeated id 501 included.
    EXPECT_EQ(ids(call.json), (std::vector<std::int64_t>{501, 501, 502})) << "as filed";
    ASSERT_EQ(requestsTo("/GetMyNote/quenlowcore/1").size(), 1u);
}

// Only the first page of GetMyNotes asks the presenter for an overlay, and the fixture's
// OverlayCount shows how many were asked for.
TEST_F(NotesClientTest, MyNotesShowTheOverlayForTheFirstPageOnly) {
    signIn("student1", "Pass1234");
    auto call = run([](MyNote& c) { c.GetMyNotes("quenlowcore", 1); });
    EXPECT_EQ(call.callback, "didGetMyNotes");
    EXPECT_TRUE(call.ok);
    EXPECT_EQ(call.json["Body"].size(), 10u);
    EXPECT_EQ(call.json["Body"].at(0)["ID"], Value(614)) << "newest first";
    EXPECT_EQ(overlays->shown, 1);
    ui::testing::wait(1);
    recorder->calls.clear();
    client->GetMyNotes("quenlowcore", 2);
    EXPECT_EQ(ids(nextCall(*recorder).json).size(), 5u);
    EXPECT_EQ(overlays->shown, 1) << "none for the second page";
    EXPECT_EQ(requestsTo("/GetMyNotes/quenlowcore/2").size(), 1u);
}

TEST_F(NotesClientTest, TheAuthorAloneChangesAndDeletesANote) {
    signIn("student1", "Pass1234");
    // Quotes, a backslash, a newline and markup test both the JSON encoding of the request and the
    // exact text the server stores.
    const std::string hostile = "\"quotes\" \\ back\nline </script><b>x</b>";
    auto call = run([&](MyNote& c) { c.setUserNoteByID("quenlowcore", MyNote::noteBody(0, hostile), 9); });
    EXPECT_EQ(call.callback, "didSetUserNoteByID");
    ASSERT_TRUE(call.ok) << call.json.toJson();
    std::int64_t id = call.json["Message"].intValue();
    EXPECT_GT(id, 614);
    auto sent = requestsTo("/SetUserNoteByID/quenlowcore/9");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Value::parseJson(sent[0].body), Value::array({Value::object({{"Key", 0}, {"Value", hostile}})}));
    call = run([](MyNote& c) { c.getMyNote("quenlowcore", "9"); });
    ASSERT_EQ(call.json["Body"].size(), 1u);
    EXPECT_EQ(call.json["Body"].at(0)["UserNoteContent"], Value(hostile)) << "the text comes back exactly";
    EXPECT_EQ(call.json["Body"].at(0)["UID"], Value(1001));

    // Saving under an existing id changes that note, and "Message" gives the id back as text.
    call = run([&](MyNote& c) { c.setUserNoteByID("quenlowcore", MyNote::noteBody(id, "改过"), 9); });
    EXPECT_TRUE(call.ok);
    EXPECT_EQ(call.json["Message"], Value(std::to_string(id)));

    // Another user's note: refused, "Body" null.
    call = run([](MyNote& c) { c.setUserNoteByID("quenlowcore", MyNote::noteBody(602, "not mine"), 11); });
    EXPECT_FALSE(call.ok);
    EXPECT_TRUE(call.json["Body"].isNull());
    EXPECT_FALSE(call.json["Message"].stringValue().empty());
    // Deleting another user's note is refused in the same way.
    call = run([](MyNote& c) { c.deleteUserNote(602, "quenlowcore"); });
    EXPECT_EQ(call.callback, "didDeleteUserNote");
    EXPECT_FALSE(call.ok);

    call = run([&](MyNote& c) { c.deleteUserNote(id, "quenlowcore"); });
    EXPECT_TRUE(call.ok);
    // This path puts the note id before the subject, the reverse of the other operations.
    EXPECT_EQ(requestsTo("/DeleteUserNote/" + std::to_string(id) + "/quenlowcore").size(), 1u) << "id before subject";
    call = run([](MyNote& c) { c.getMyNote("quenlowcore", "9"); });
    // Once its only note is deleted, question 9 has no notes, and an empty list is a failure.
    EXPECT_FALSE(call.ok) << "gone";
}

// fTbyAID answers with a test description holding a "Sessions" array. An unknown question id gets
// the server's message and a failed report.
TEST_F(NotesClientTest, AQuestionComesAsATestDescription) {
    signIn("student1", "Pass1234");
    auto call = run([](MyNote& c) { c.fTbyAID("quenlowcore", "11"); });
    ASSERT_EQ(requestsTo("/FTbyAID/quenlowcore/11").size(), 1u);
    EXPECT_EQ(call.callback, "didFTbyAID");
    EXPECT_TRUE(call.ok);
    EXPECT_TRUE(call.json["Body"]["Sessions"].isArray()) << call.json.toJson();
    call = run([](MyNote& c) { c.fTbyAID("quenlowcore", "3"); });
    EXPECT_EQ(call.json["Message"], Value("没有该试题"));
    EXPECT_FALSE(call.ok);
}

TEST_F(NotesClientTest, NoReplyIsNoAndNothing) {
    // A reply that is not JSON counts as no reply at all.
    server->setRawReply("exam/GetAllNoteByAID", "not json");
    auto call = run([](MyNote& c) { c.getAllNoteByAID("quenlowcore", "11", 1); });
    EXPECT_FALSE(call.ok);
    // With the server stopped, the transfer itself fails: the report is a failure that carries no
    // reply (None).
    server->stop();
    call = run([](MyNote& c) { c.deleteUserNote(1, "quenlowcore"); });
    EXPECT_FALSE(call.ok);
    EXPECT_TRUE(call.json.isNone());
}

}  // namespace
