/*
 * Starts the reference server over the sample data for each test in SetUp and drives its records
 * API over HTTP as the app does. login yields a session cookie, get and post send it, and the
 * static helpers pull id lists, favourite lists and counts out of the JSON replies. The tests
 * cover favourite counts and paging, removals limited to the signed-in user's own items, the
 * favourite lists in every test description, wrong-answer views built from a posted answer log,
 * and rankings that need no session. Each test expects the seeded records again, such as demo's
 * favourite 4 after another test removed it.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>
#include <map>

#include "qbank_config.h"
#include "tools/refserver/RefServer.h"

using os::Value;

namespace {

// The records API of the reference server as the app's requests reach it, per signed-in user.
class RefServerRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<refserver::RefServer>(refserver::Options{QBANK_SAMPLEDATA_DIR});
        std::string err;
        ASSERT_TRUE(server->start(&err)) << err;
        api = std::make_unique<httplib::Client>("127.0.0.1", server->apiPort());
        // Turning off URL encoding sends each path, comma lists included, exactly as the test
        // writes it.
        api->set_url_encode(false);
    }

    // The session cookie of a sample user.
    std::string login(const std::string& name, const std::string& pwd) {
        auto r = api->Post("/api/1.0/json/User/login", Value::object({{"UserName", name}, {"Pwd", pwd}}).toJson(),
                           "application/json");
        EXPECT_TRUE(r && r->has_header("Set-Cookie"));
        if (!r) return "";
        // Only the cookie's name=value part, up to the first ';', is kept; a failed request gives
        // an empty string, so later calls go out signed out.
        std::string cookie = r->get_header_value("Set-Cookie");
        return cookie.substr(0, cookie.find(';'));
    }
    // An empty cookie sends no Cookie header, which makes a signed-out request. lastStatus changes
    // only when a reply arrives, and a body that is not JSON reads as a null Value.
    Value get(const std::string& path, const std::string& cookie = "") {
        httplib::Headers h;
        if (!cookie.empty()) h.emplace("Cookie", cookie);
        auto r = api->Get("/api/1.0/json/" + path, h);
        EXPECT_TRUE(r) << path;
        if (!r) return {};
        lastStatus = r->status;
        return Value::parseJson(r->body).value_or(Value());
    }
    // Unlike get, leaves lastStatus as it was.
    Value post(const std::string& path, const std::string& body, const std::string& cookie = "") {
        httplib::Headers h;
        if (!cookie.empty()) h.emplace("Cookie", cookie);
        auto r = api->Post("/api/1.0/json/" + path, h, body, "application/json");
        EXPECT_TRUE(r) << path;
        return r ? Value::parseJson(r->body).value_or(Value()) : Value();
    }
    void postLog(const std::string& cookie, const Value& items) {
        // ReplyDate is the current local time as YYYY-mm-dd HH:MM:SS, so the logged items count as
        // answered today.
        char now[32];
        std::time_t t = std::time(nullptr);
        std::strftime(now, sizeof now, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
        auto log = Value::object({{"Caption", "练习"}, {"ReplyDate", now}, {"ReplyLogArr", items}});
        auto r = api->Post("/api/1.0/json/exam/quenlowcore/replylog", {{"Cookie", cookie}}, log.toJson(), "application/json");
        ASSERT_TRUE(r);
    }
    static Value item(const char* aid, bool right) {
        // IsRight is sent as the string "True" or "False", not as a JSON bool.
        return Value::object({{"AllTestID", aid}, {"IsRight", right ? "True" : "False"}});
    }

    // The question ids a test description names, session by session.
    static std::vector<std::int64_t> ids(const Value& paper) {
        // Every member whose key is longer than six characters and ends in "Testid" holds a comma
        // list: "ATestid": "1,2,4" gives 1, 2 and 4, and an empty string gives nothing.
        std::vector<std::int64_t> out;
        for (const auto& s : paper["Sessions"].items())
            for (const auto& [key, v] : s.members())
                if (key.size() > 6 && key.compare(key.size() - 6, 6, "Testid") == 0) {
                    std::stringstream list(v.str());
                    for (std::string tok; std::getline(list, tok, ',');) out.push_back(std::stoll(tok));
                }
        return out;
    }
    // What each session of a test description lists as the user's favourites, by its type; the
    // list lies under the id list's key without its "id" ("ATestid": "ATest").
    static std::map<std::string, std::string> favouriteLists(const Value& paper) {
        std::map<std::string, std::string> out;
        for (const auto& s : paper["Sessions"].items())
            for (const auto& [key, v] : s.members())
                if (key.size() > 6 && key.compare(key.size() - 6, 6, "Testid") == 0) {
                    // The map is keyed by Type, so a later session of the same type replaces an
                    // earlier one; a missing list shows as, for example, "(no ATest)" so a
                    // mismatch prints readably.
                    const std::string favKey = key.substr(0, key.size() - 2);
                    out[s["Type"].str()] = s[favKey].isString() ? s[favKey].str() : "(no " + favKey + ")";
                }
        return out;
    }
    static std::vector<std::pair<std::string, std::int64_t>> counts(const Value& body, const char* key, const char* value) {
        std::vector<std::pair<std::string, std::int64_t>> out;
        // The pairs stay in reply order, so each comparison checks the order as well.
        for (const auto& i : body.items()) out.emplace_back(i[key].stringValue(), i[value].intValue());
        return out;
    }

    std::unique_ptr<refserver::RefServer> server;
    std::unique_ptr<httplib::Client> api;
    int lastStatus = 0;
};

using Counts = std::vector<std::pair<std::string, std::int64_t>>;
using Ids = std::vector<std::int64_t>;

TEST_F(RefServerRecordsTest, FavouritesAreCountedBySecondLevelChapterAndPaged) {
    std::string demo = login("demo", "demo1234");
    auto info = get("favour/FavourInfo/quenlowcore", demo)["Body"];
    EXPECT_EQ(counts(info, "Sbjid", "TestNum"),
              (Counts{{"101", 5}, {"102", 3}, {"201", 1}, {"203", 2}, {"301", 1}, {"401", 1}}));
    EXPECT_EQ(info.at(0)["Subject1"].str(), "名词与冠词");

    struct Case {
        const char* path;
        Ids ids;  // empty: "Body" null
        int status = 200;
    };
    // Each path reads chapter/page size/page. With {1, 2, 4, 5, 6} in pages of 2, page 3 holds
    // only 6 and page 4 is empty, and a huge page size still puts everything on page 1. Page 0, a
    // negative page, size 0 or a non-numeric chapter answers 400; an unknown chapter answers 200
    // with a null Body.
    const Case cases[] = {
        {"101/20/1/0", {1, 2, 4, 5, 6}},
        {"101/2/3/0", {6}},
        {"101/2/4/0", {}},
        {"101/999999999999999999/1/0", {1, 2, 4, 5, 6}},
        {"101/999999999999999999/2/0", {}},
        {"101/20/0/0", {}, 400},
        {"101/20/-1/0", {}, 400},
        {"101/0/1/0", {}, 400},
        {"abc/20/1/0", {}, 400},
        {"999/20/1/0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto page = get(std::string("favour/gettest/quenlowcore/") + c.path, demo);
        EXPECT_EQ(lastStatus, c.status);
        if (c.ids.empty()) {
            EXPECT_TRUE(page["Body"].isNull()) << page.toJson();
        } else {
            EXPECT_EQ(ids(page["Body"]), c.ids);
            EXPECT_EQ(page["Body"]["Name"].str(), "我的收藏");
        }
    }

    // Every records path asked without a session gets a null Body and the sign-in message.
    for (const char* path : {"favour/FavourInfo/quenlowcore", "favour/gettest/quenlowcore/101/20/1/0",
                             "favour/CancelToFavIDs/quenlowcore/1", "exam/errortest/subjectinfolist/quenlowcore",
                             "exam/errortest/RemoveToAllTestIDs/quenlowcore/1", "sys/Statistics/quenlowcore"}) {
        auto r = get(path);
        EXPECT_TRUE(r["Body"].isNull()) << path;
        EXPECT_EQ(r["Message"].str(), "请先登录") << path;
    }
}

TEST_F(RefServerRecordsTest, ARemovalTakesOnlyTheUsersOwnItems) {
    std::string demo = login("demo", "demo1234");
    std::string other = login("student1", "Pass1234");
    struct Case {
        const char* who;
        const char* path;
        bool removed;
    };
    // The cases run in order against one server. A removal answers true when at least one listed
    // id was the user's and went, so 999 next to 4 still succeeds, a second removal of 4 finds
    // nothing, and the repeated 4 in 1,4,4 is harmless.
    const Case cases[] = {
        {"student1", "favour/CancelToFavIDs/quenlowcore/4,5", false},  // demo's only
        {"demo", "favour/CancelToFavIDs/quenlowcore/4,999", true},
        {"demo", "favour/CancelToFavIDs/quenlowcore/4", false},  // gone already
        {"student1", "exam/errortest/RemoveToAllTestIDs/quenlowcore/1,4", false},
        {"demo", "exam/errortest/RemoveToAllTestIDs/quenlowcore/1,4,4", true},
        {"demo", "exam/errortest/RemoveToAllTestIDs/quenlowcore/1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = get(c.path, std::string(c.who) == "demo" ? demo : other);
        ASSERT_TRUE(r["Body"].isBool()) << r.toJson();
        EXPECT_EQ(r["Body"].boolValue(), c.removed);
    }
    // This is demo's seeded list without 4.
    EXPECT_EQ(server->favourites("demo", "quenlowcore"), (Ids{1, 2, 5, 6, 11, 13, 16, 21, 25, 26, 31, 43}));
    EXPECT_TRUE(server->favourites("student1", "quenlowcore").empty());
    auto bySubject = get("exam/errortest/subjectinfolist/quenlowcore", demo)["Body"];
    EXPECT_EQ(bySubject.at(0)["TestNum"].intValue(), 7) << "101 keeps 2 and 5 to 10";
    // An id list containing a non-number gets a null Body rather than false.
    EXPECT_EQ(get("favour/CancelToFavIDs/quenlowcore/1,x", demo)["Body"].isNull(), true);
}

TEST_F(RefServerRecordsTest, TestDescriptionsListTheUsersFavouritesOfEachSessionsType) {
    using Lists = std::map<std::string, std::string>;
    std::string demo = login("demo", "demo1234");  // seeded: 1, 2, 4, 5, 6, 11, 13, 16, 21, 25, 26, 31, 43
    std::string student = login("student1", "Pass1234");
    const std::string chapter = "exam/quenlowcore/Chapter/Test/101";  // single (1 to 8) and multiple choice (9, 10)

    // Chapter 101 has one ATEST and one XTEST session; signed out, or signed in with no
    // favourites, both lists are empty strings.
    EXPECT_EQ(favouriteLists(get(chapter)["Body"]), (Lists{{"ATEST", ""}, {"XTEST", ""}})) << "nobody signed in";
    EXPECT_EQ(favouriteLists(get(chapter, student)["Body"]), (Lists{{"ATEST", ""}, {"XTEST", ""}}));
    // All of the user's favourites of a session's type, also those of other chapters; none of another type.
    const Lists demoLists{{"ATEST", "1,2,4,5,6,11,13,16,25,26,43"}, {"XTEST", ""}};
    EXPECT_EQ(favouriteLists(get(chapter, demo)["Body"]), demoLists);

    // A favourite kept shows in the next description, the user's own only; a removed one goes.
    ASSERT_EQ(post("favour/addfavour", R"({"AllTestID":9,"AppEName":"quenlowcore","FavTypeID":1,"StarNum":3})", student)["Body"],
              Value(false));
    // addfavour answers false even when it keeps the favourite; 9, a multiple-choice question, now
    // shows under XTEST, and only for student1.
    EXPECT_EQ(favouriteLists(get(chapter, student)["Body"]), (Lists{{"ATEST", ""}, {"XTEST", "9"}}));
    EXPECT_EQ(favouriteLists(get(chapter, demo)["Body"]), demoLists);
    // Removing it answers true and empties student1's list again.
    ASSERT_EQ(get("favour/CancelToFavIDs/quenlowcore/9", student)["Body"], Value(true));
    EXPECT_EQ(favouriteLists(get(chapter, student)["Body"]), (Lists{{"ATEST", ""}, {"XTEST", ""}}));

    // Every reply that carries a test description carries them, whatever its sessions' types.
    const Lists byType{{"ATEST", "1,2,4,5,6,11,13,16,25,26,43"}, {"A3TEST", "21"}, {"BTEST", ""},   {"XTEST", ""},
                       {"PDTEST", ""},                           {"JDTEST", "31"},  {"TKTEST", ""}};
    struct Case {
        const char* path;
        const char* body;  // nullptr: a GET
    };
    const Case cases[] = {
        {"exam/GetRandomTest/quenlowcore/60", nullptr},
        {"exam/VirtualExam", R"({"AppEName":"quenlowcore","KeyWord":[{"Key":"1","Value":3},{"Key":"4","Value":1}],"Sbjs":"101,201"})"},
        {"exam/findTest", R"({"AppEName":"quenlowcore","Word":"the","SbjIDs":"","PageIndex":1,"PageSize":20})"},
        {"exam/FTbyAID/quenlowcore/21", nullptr},
        {"favour/gettest/quenlowcore/101/20/1/0", nullptr},
        {"exam/errortest/TestToTime/quenlowcore/20/1/4", nullptr},
        {"favour/GetFavourRank/quenlowcore", nullptr},
        {"exam/GetErrorTestRank/quenlowcore", nullptr},
    };
    // Each Body is a test description that must hold at least one id list. Every type found must
    // carry demo's favourites of that type, with 21 under A3TEST and 31 under JDTEST, both kept
    // out of ATEST.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Value paper = (c.body ? post(c.path, c.body, demo) : get(c.path, demo))["Body"];
        auto lists = favouriteLists(paper);
        ASSERT_FALSE(lists.empty()) << paper.toJson();
        for (const auto& [type, list] : lists) EXPECT_EQ(list, byType.at(type)) << type;
    }
}

TEST_F(RefServerRecordsTest, WrongAnswersComeFromTheAnswerLogs) {
    std::string user = login("student1", "Pass1234");  // seeded: 2 and 11 missed twice, five days ago
    // Of the posted items, 2 and 40 are missed today and 41 is answered right; "bad" is no AID and
    // turns up in none of the counts below.
    postLog(user, Value::array({item("2", false), item("40", false), item("41", true), item("bad", false)}));

    // By time, 2 and 40 fall today and 11 within the week; by count, 2 is missed three times in
    // all, 11 twice and 40 once; by chapter there is one each under 101, 102 and 303.
    EXPECT_EQ(counts(get("exam/errortest/GetListToTime/quenlowcore", user)["Body"], "Key", "Value"),
              (Counts{{"当天", 2}, {"三天内", 0}, {"一周内", 1}, {"更久的", 0}}));
    EXPECT_EQ(counts(get("exam/errortest/GetListToErrorCount/quenlowcore", user)["Body"], "Key", "Value"),
              (Counts{{"错三次或以上", 1}, {"错两次", 1}, {"错一次", 1}}));
    EXPECT_EQ(counts(get("exam/errortest/subjectinfolist/quenlowcore", user)["Body"], "Sbjid", "TestNum"),
              (Counts{{"101", 1}, {"102", 1}, {"303", 1}}));
    // The last segment picks a group from the lists above, counting from 1: time group 1 is today,
    // {2, 40}; count group 1 is three or more, {2}; group 9 gives a null Body.
    EXPECT_EQ(ids(get("exam/errortest/TestToTime/quenlowcore/20/1/1", user)["Body"]), (Ids{2, 40}));
    EXPECT_EQ(ids(get("exam/errortest/TestToErrorCount/quenlowcore/20/1/1", user)["Body"]), (Ids{2}));
    // Page 2 of size 1 in chapter 101, which holds only 2, is empty; an empty page is a null Body,
    // which ids reads as no ids.
    EXPECT_EQ(ids(get("exam/errortest/TestToSbjIds/quenlowcore/1/2/101", user)["Body"]), (Ids{}));
    EXPECT_TRUE(get("exam/errortest/TestToSbjIds/quenlowcore/1/2/101", user)["Body"].isNull());
    EXPECT_TRUE(get("exam/errortest/TestToTime/quenlowcore/20/1/9", user)["Body"].isNull());

    // One item per first-level chapter: done is what the logs name, right what was last answered right.
    auto stats = get("sys/Statistics/quenlowcore", user)["Body"];
    ASSERT_EQ(stats.size(), 6u);
    EXPECT_EQ(stats.at(0)["Name"].str(), "词汇与语法");
    // 2 and 11 are done and last missed, in the first chapter; in the third, 40 was missed and 41
    // answered right.
    EXPECT_EQ(stats.at(0)["PastNum"].intValue(), 2);
    EXPECT_EQ(stats.at(0)["RightNum"].intValue(), 0);
    EXPECT_EQ(stats.at(2)["PastNum"].intValue(), 2);
    EXPECT_EQ(stats.at(2)["RightNum"].intValue(), 1);
    EXPECT_GE(stats.at(2)["TestNum"].intValue(), 12);
    EXPECT_EQ(stats.at(3)["PastNum"].intValue(), 0);
}

TEST_F(RefServerRecordsTest, RankingsCoverEveryUserMostFirstWithoutASession) {
    std::string other = login("student1", "Pass1234");
    // The numeric 43 adds it, the string "43" finds it kept already, and 9999 names no question;
    // all three replies are false.
    for (const char* id : {"43", "\"43\"", "9999"}) {
        auto r = api->Post("/api/1.0/json/favour/addfavour", {{"Cookie", other}},
                           std::string(R"({"AllTestID":)") + id + R"(,"AppEName":"quenlowcore","FavTypeID":1,"StarNum":3})",
                           "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(Value::parseJson(r->body).value_or(Value())["Body"], Value(false)) << "false also when kept already";
    }
    // Without a session, addfavour gets a null Body.
    EXPECT_TRUE(Value::parseJson(api->Post("/api/1.0/json/favour/addfavour", R"({"AllTestID":1,"AppEName":"quenlowcore"})",
                                           "application/json")
                                     ->body)
                    .value_or(Value())["Body"]
                    .isNull());
    // Rankings need no session; 43, now favoured by both demo and student1, leads ahead of 1 and
    // 2.
    Ids top = ids(get("favour/GetFavourRank/quenlowcore")["Body"]);
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(Ids(top.begin(), top.begin() + 3), (Ids{43, 1, 2})) << "9999 is in no bank";
    auto missed = ids(get("exam/GetErrorTestRank/quenlowcore")["Body"]);
    ASSERT_GE(missed.size(), 3u);
    EXPECT_EQ(Ids(missed.begin(), missed.begin() + 3), (Ids{2, 11, 14}));

    // These other subject names get a null Body.
    for (const char* path : {"favour/GetFavourRank/quenlowlisten", "exam/GetErrorTestRank/nosuchsubject"})
        EXPECT_TRUE(get(path)["Body"].isNull()) << path;
}

}  // namespace
