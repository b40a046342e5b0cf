/*
 * Tests the favourites, wrong-answer and statistics clients through raw replies set per path on
 * the reference server. A single Recorder implements all three delegate interfaces, and each
 * client is given it cast to the interface it calls. The first test feeds every operation every
 * reply shape and checks each one against that operation's own success rule. The second checks the
 * path segments the requests carried.
 */
#include "core/net/MyFavorite.h"
#include "core/net/System.h"
#include "core/net/WrongRedo.h"
#include "platform/os/Bundle.h"
#include "tests/core/net/NetFixture.h"

using os::Value;

namespace {

// Eleven callbacks from three delegate interfaces are logged by name. didGetTests is shared by a
// favourites operation and the wrong-answer test lists.
struct Recorder : CallLog, MyFavoriteDelegate, WrongRedoDelegate, SystemDelegate {
    void didFavourInfo(bool ok, const Value& json) override { add("didFavourInfo", ok, json); }
    void didGetTests(bool ok, const Value& json) override { add("didGetTests", ok, json); }
    void didCancelToFavIDs(bool ok, const Value& json) override { add("didCancelToFavIDs", ok, json); }
    void didAddfavour(bool ok, const Value& json) override { add("didAddfavour", ok, json); }
    void didFavourRank(bool ok, const Value& json) override { add("didFavourRank", ok, json); }
    void didSubjectInfoList(bool ok, const Value& json) override { add("didSubjectInfoList", ok, json); }
    void didGetListToTime(bool ok, const Value& json) override { add("didGetListToTime", ok, json); }
    void didGetListToErrorCount(bool ok, const Value& json) override { add("didGetListToErrorCount", ok, json); }
    void didRemoveToAllTestIDs(bool ok, const Value& json) override { add("didRemoveToAllTestIDs", ok, json); }
    void didErrorTestRank(bool ok, const Value& json) override { add("didErrorTestRank", ok, json); }
    void didStatistics(bool ok, const Value& json) override { add("didStatistics", ok, json); }
};

class RecordClientsTest : public NetFixture {
protected:
    // static_pointer_cast hands each client the one recorder viewed as that client's own delegate
    // interface.
    void SetUp() override {
        NetFixture::SetUp();
        startServer();
        recorder = std::make_shared<Recorder>();
        favourites = std::make_shared<MyFavorite>();
        favourites->setDelegate(std::static_pointer_cast<MyFavoriteDelegate>(recorder));
        wrong = std::make_shared<WrongRedo>();
        wrong->setDelegate(std::static_pointer_cast<WrongRedoDelegate>(recorder));
        system = std::make_shared<System>();
        system->setDelegate(std::static_pointer_cast<SystemDelegate>(recorder));
    }
    // Clears the log, starts the request and waits for its callback. The reference it returns
    // points into the log and holds only until the next clear or add.
    const CallLog::Call& call(const std::function<void()>& request) {
        recorder->calls.clear();
        request();
        return nextCall(*recorder);
    }

public:
    // These are public so the case lambdas, which take the fixture by reference, can reach the
    // clients.
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<MyFavorite> favourites;
    std::shared_ptr<WrongRedo> wrong;
    std::shared_ptr<System> system;
};

// Every operation's success rule over every shape a reply may take. The columns of "expected" are
// the replies of kReplies in order; a reply that came is passed on whatever the rule says.
TEST_F(RecordClientsTest, EachOperationJudgesEveryReplyShapeByItsOwnRule) {
    // Index i of each row of "expected" is the judgement for kReplies[i]. Index 0 is not JSON, so
    // the transport has no reply for it.
    const char* kReplies[] = {
        "no reply",                                       // not JSON: the transport has no reply
        R"({"Message":""})",                              // no "Body"
        R"({"Body":null,"Message":"m"})",                 //
        R"({"Body":true})",                               //
        R"({"Body":false})",                              //
        R"({"Body":[]})",                                 //
        R"({"Body":[{"Sbjid":1}]})",                      // one item
        R"({"Body":{"Name":"<b>x</b>","Sessions":[]}})",  // an object with "Name"
        R"({"Body":{"ID":1}})",                           // one without
        R"({"Body":{"ID":1,"Name":null}})",               // one whose "Name" is null
    };
    struct Case {
        const char* path;
        const char* callback;
        std::function<void(RecordClientsTest&)> request;
        const char* expected;
    };
    // Example: "0101111111" for TestToSbjIds accepts every reply except no reply at all and a null
    // "Body". "0000001111" accepts only a non-empty list or an object.
    const Case cases[] = {
        {"favour/FavourInfo", "didFavourInfo", [](auto& t) { t.favourites->favourInfo("quenlowcore"); }, "0000001111"},
        {"favour/gettest", "didGetTests", [](auto& t) { t.favourites->getFavourInfo("quenlowcore", "101", "20", "1", "0"); },
         "0000000100"},
        {"favour/CancelToFavIDs", "didCancelToFavIDs", [](auto& t) { t.favourites->cancelToFavIDs("quenlowcore", {"1"}); },
         "0001000000"},
        {"favour/addfavour", "didAddfavour", [](auto& t) { t.favourites->addfavour("{}"); }, "0100111111"},
        {"favour/GetFavourRank", "didFavourRank", [](auto& t) { t.favourites->favourRank("quenlowcore"); }, "0010000100"},
        {"exam/errortest/subjectinfolist", "didSubjectInfoList", [](auto& t) { t.wrong->subjectInfoList("quenlowcore"); },
         "0000001111"},
        {"exam/errortest/GetListToTime", "didGetListToTime", [](auto& t) { t.wrong->getListToTime("quenlowcore"); },
         "0000001111"},
        {"exam/errortest/GetListToErrorCount", "didGetListToErrorCount",
         [](auto& t) { t.wrong->getListToErrorCount("quenlowcore"); }, "0000001111"},
        {"exam/errortest/TestToSbjIds", "didGetTests", [](auto& t) { t.wrong->testToSbjIds("quenlowcore", "20", "1", "101"); },
         "0101111111"},
        {"exam/errortest/TestToTime", "didGetTests", [](auto& t) { t.wrong->testToTime("quenlowcore", "20", "1", "1"); },
         "0101111111"},
        {"exam/errortest/TestToErrorCount", "didGetTests",
         [](auto& t) { t.wrong->testToErrorCount("quenlowcore", "20", "1", "1"); }, "0101111111"},
        {"exam/errortest/RemoveToAllTestIDs", "didRemoveToAllTestIDs",
         [](auto& t) { t.wrong->removeToAllTestIDs("quenlowcore", {"1"}); }, "0001000000"},
        {"exam/GetErrorTestRank", "didErrorTestRank", [](auto& t) { t.wrong->errorTestRank("quenlowcore"); }, "0101111110"},
        {"sys/Statistics", "didStatistics", [](auto& t) { t.system->statistics("quenlowcore"); }, "0000001111"},
    };
    // The bundle's localized text that ranking operations report in place of the server's message.
    const std::string noData = os::Bundle::localizedString("nodataMessage");
    for (const auto& c : cases) {
        for (size_t i = 0; i < std::size(kReplies); ++i) {
            SCOPED_TRACE(std::string(c.path) + " answered " + kReplies[i]);
            // Each request gets the next shape in the row, set on the path before the request goes
            // out.
            server->setRawReply(c.path, kReplies[i]);
            const auto& heard = call([&] { c.request(*this); });
            EXPECT_EQ(heard.callback, c.callback);
            EXPECT_EQ(heard.ok, c.expected[i] == '1');
            // Only the first shape, which is not JSON, reaches the caller as None; every other
            // reply is passed on whatever the rule decides.
            EXPECT_EQ(heard.json.isNone(), i == 0) << "a reply that came is passed on";
            // For "Rank" paths a null "Body" comes back with the bundle's no-data message. Every
            // other path passes on the server's own "m".
            bool ranking = std::string(c.path).find("Rank") != std::string::npos;
            if (ranking && i == 2) {
                EXPECT_EQ(heard.json["Message"].stringValue(), noData);
            }
            if (!ranking && i == 2 && !heard.json.isNone()) {
                EXPECT_EQ(heard.json["Message"].stringValue(), "m");
            }
        }
    }
}

TEST_F(RecordClientsTest, PathsHoldEachValueAsOneSegmentAndEachIdOnce) {
    // Each id list is sent once per id, in the order ids first appear: {"12","12","7"} becomes
    // "12,7", and {"7","12","7"} becomes "7,12".
    call([&] { favourites->cancelToFavIDs("quenlowcore", {"12", "12", "7"}); });
    call([&] { wrong->removeToAllTestIDs("quenlowcore", {"7", "12", "7"}); });
    // A subject id from a reply that holds "/" or "?" must not change where the request goes.
    call([&] { favourites->getFavourInfo("quenlowcore", "1/../2?x", "20", "3", "0"); });
    call([&] { wrong->testToTime("quenlowcore", "20", "2", "4"); });
    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 4u);
    using Segments = std::vector<std::string>;
    // Drops the three leading segments that every request shares, leaving the operation and its
    // arguments.
    auto tail = [&](size_t i) { return Segments(requests[i].segments.begin() + 3, requests[i].segments.end()); };
    EXPECT_EQ(tail(0), (Segments{"favour", "CancelToFavIDs", "quenlowcore", "12,7"}));
    EXPECT_EQ(tail(1), (Segments{"exam", "errortest", "RemoveToAllTestIDs", "quenlowcore", "7,12"}));
    // The server decodes "1/../2?x" back into a single segment, so the value did not add segments
    // or start a query.
    EXPECT_EQ(tail(2), (Segments{"favour", "gettest", "quenlowcore", "1/../2?x", "20", "3", "0"}));
    EXPECT_EQ(tail(3), (Segments{"exam", "errortest", "TestToTime", "quenlowcore", "20", "2", "4"}));
    // Every one of these operations is a GET.
    for (const auto& r : requests) EXPECT_EQ(r.method, "GET");
}

}  // namespace
