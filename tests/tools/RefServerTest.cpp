/*
 * Exercises an in-process reference server started on the sample data, talking to it over loopback
 * HTTP with httplib clients and checking JSON envelopes, headers, static files and the records the
 * server keeps. Each fixture test starts a fresh server in SetUp and gets one client for the API
 * port and one for the update port. Replies are parsed into os::Value by done(). The helpers ids()
 * and bankIds() cross-check the question ids in returned test descriptions against the sample bank
 * database. Fault switches on the server (reply faults, raw replies, download faults, forced
 * logout, stalls) are set from the test thread and act on the requests that follow. Two tests
 * outside the fixture cover start/stop and port clashes.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "platform/os/Database.h"
#include "qbank_config.h"
#include "tests/tools/BankReader.h"
#include "tools/bankmaker/Packages.h"
#include "tools/refserver/RefServer.h"

namespace fs = std::filesystem;
using os::Value;
using refserver::RefServer;

namespace {

// Root of the sample data. The server is started on it, and every bank, site, picture and package
// path the tests read directly is joined to it.
const fs::path kData = QBANK_SAMPLEDATA_DIR;
// get() and post() prepend this to each JSON API path; raw api->Get calls that build their own
// targets add it themselves.
const char* kPrefix = "/api/1.0/json/";

// Maps a session's "Type" value to the field that holds its comma-separated question ids; ids()
// fails the test on any type missing here.
const std::map<std::string, std::string> kIdKeys = {
    {"ATEST", "ATestid"},   {"A3TEST", "A3Testid"}, {"BTEST", "BTestid"},   {"XTEST", "XTestid"},
    {"PDTEST", "PDTestid"}, {"JDTEST", "JDTestid"}, {"TKTEST", "TKTestid"},
};

class RefServerTest : public ::testing::Test {
protected:
    // The server is started before the clients are built because the ports are read back from it
    // after start. A failed start stops the test and prints the server's error text.
    void SetUp() override {
        server = std::make_unique<RefServer>(refserver::Options{kData});
        std::string err;
        ASSERT_TRUE(server->start(&err)) << err;
        api = std::make_unique<httplib::Client>("127.0.0.1", server->apiPort());
        update = std::make_unique<httplib::Client>("127.0.0.1", server->updatePort());
        for (auto* c : {api.get(), update.get()}) c->set_url_encode(false);  // tests send their own escapes
    }

    // status stays 0 and json stays a default Value when no HTTP response arrived.
    struct Reply {
        int status = 0;
        Value json;
        httplib::Headers headers;
    };
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void. A transport failure yields an empty Reply. A non-JSON body still returns the
    // real status and headers, with a default Value as json.
    static Reply done(const httplib::Result& r) {
        EXPECT_TRUE(r);
        if (!r) return {};
        auto v = Value::parseJson(r->body);
        EXPECT_TRUE(v) << r->body;
        return {r->status, v.value_or(Value()), r->headers};
    }
    // Optional headers carry things such as the session cookie.
    Reply get(const std::string& path, const httplib::Headers& h = {}) { return done(api->Get(kPrefix + path, h)); }
    Reply post(const std::string& path, const std::string& body, const httplib::Headers& h = {}) {
        return done(api->Post(kPrefix + path, h, body, "application/json"));
    }
    // Posts to the update port and keeps only the parsed JSON; the HTTP status is dropped, so
    // callers judge by the reply's own "status" field.
    Value query(const std::string& body) { return done(update->Post("/api/1.0/json/query", body, "application/json")).json; }

    // Every id a test description names, checked against the sample bank.
    static std::vector<std::int64_t> ids(const Value& paper) {
        // Collects the ids of every session in order, keeping duplicates. For example, "12,34"
        // under the matching key gives {12, 34}. An empty id string gives no token, and std::stoll
        // throws on a non-numeric token, which gtest reports as a failure.
        std::vector<std::int64_t> out;
        for (const auto& s : paper["Sessions"].items()) {
            auto key = kIdKeys.find(s["Type"].str());
            EXPECT_NE(key, kIdKeys.end());
            // An unknown type is already counted as a failure above; skipping it lets the
            // remaining sessions still be collected.
            if (key == kIdKeys.end()) continue;
            EXPECT_TRUE(s.contains(key->second));
            std::stringstream list(s[key->second].str());
            for (std::string tok; std::getline(list, tok, ',');) out.push_back(std::stoll(tok));
        }
        return out;
    }
    // Reads every AID in the Test table of the sample bank, opened read-only, into a set so
    // membership checks are a count() lookup.
    static std::set<std::int64_t> bankIds() {
        auto db = os::Database::open(kData / "banks" / "quenlowcore.db", os::Database::Mode::ReadOnly);
        std::set<std::int64_t> out;
        auto rows = db->query("select AID from Test");
        for (const auto& r : *rows) out.insert(r.integer("AID"));
        return out;
    }
    // Returns an empty string when the header is absent; the login tests rely on this to show that
    // no Set-Cookie was sent.
    static std::string header(const httplib::Headers& h, const std::string& name) {
        auto it = h.find(name);
        return it == h.end() ? "" : it->second;
    }
    // Reads a sample file relative to kData, for byte-for-byte comparison with what the server
    // serves.
    static std::string file(const std::string& rel) { return *bankmaker::readFile(kData / rel); }

    // Members are destroyed in reverse order, so both clients go before the server they talk to.
    std::unique_ptr<RefServer> server;
    std::unique_ptr<httplib::Client> api;
    std::unique_ptr<httplib::Client> update;
};

TEST_F(RefServerTest, SeriesSubjectsAndAppInfo) {
    auto quote = get("sys/Quote").json;
    ASSERT_TRUE(quote["Body"].isArray());
    EXPECT_EQ(quote["Body"].at(0)["Value"].str(), "quenlowexam");
    EXPECT_EQ(quote["Body"].at(0)["Key"].str(), "Quenlow");

    // The sample series has two province entries; the second is the uncategorized one with three
    // products.
    auto provinces = get("sys/GetQuoteProductByCounts/quenlowexam").json["Body"];
    ASSERT_EQ(provinces.size(), 2u);
    EXPECT_EQ(provinces.at(1)["Province"].str(), "无分类");  // not first: the app must look past the first entry
    EXPECT_EQ(provinces.at(1)["QuoteDetails"].size(), 3u);
    auto regional = get("sys/GetQuoteProductByCounts/tradeexam").json["Body"];
    EXPECT_EQ(regional.size(), 2u);
    // A regional series lists only real provinces, never the uncategorized entry.
    for (const auto& p : regional.items()) EXPECT_NE(p["Province"].str(), "无分类");

    // "听力", escaped in UTF-8 as the app sends it.
    auto found = get("sys/GetAppENameAndQuoteEName/%E5%90%AC%E5%8A%9B").json["Body"];
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.at(0)["Value"].str(), "quenlowlisten");
    // "%2F" decodes to "/", which names no subject: the reply is an empty array, not a null Body.
    EXPECT_TRUE(get("sys/GetAppENameAndQuoteEName/%2F").json["Body"].empty());

    // Both operations must describe the same subject.
    for (const char* path : {"user/AppInfo/quenlowcore", "user/SoftInfo/quenlowcore"}) {
        auto info = get(path).json["Body"];
        EXPECT_EQ(info["EName"].str(), "quenlowcore") << path;
        EXPECT_EQ(info["Name"].str(), "综合英语") << path;
    }

    // Unknown series or subjects still get 200, a bad escape gets 400, and an unknown operation
    // gets 404. Lower-case "appinfo" is also 404, so operation names match case-sensitively. Every
    // error keeps a "Body" key set to null and a non-empty Message.
    struct Bad {
        const char* path;
        int status;
    };
    for (const Bad& b : {Bad{"sys/GetQuoteProductByCounts/nosuchseries", 200}, Bad{"user/AppInfo/nosuchsubject", 200},
                         Bad{"sys/GetAppENameAndQuoteEName/%zz", 400}, Bad{"sys/NoSuchOperation", 404},
                         Bad{"user/appinfo/quenlowcore", 404}}) {
        auto r = get(b.path);
        EXPECT_EQ(r.status, b.status) << b.path;
        ASSERT_TRUE(r.json.contains("Body")) << b.path;
        EXPECT_TRUE(r.json["Body"].isNull()) << b.path;
        EXPECT_FALSE(r.json["Message"].str().empty()) << b.path;
    }
}

TEST_F(RefServerTest, LoginSetsASessionThatDetailsNeed) {
    // The full form the client sends. The LoginCount in the reply is the server's own count, 1 on
    // the first login to a fresh server.
    auto first = post("User/login", R"({"AppEName":"","Group":0,"ID":0,"LoginCheckCode":"00:11:22:33:44:55",
                                        "LoginCount":0,"Pwd":"Pass1234","UserName":"student1"})");
    ASSERT_TRUE(first.json["Body"].isObject());
    EXPECT_EQ(first.json["Body"]["ID"].intValue(), 1001);
    EXPECT_EQ(first.json["Body"]["UserName"].str(), "student1");
    EXPECT_EQ(first.json["Body"]["LoginCount"].intValue(), 1);
    // rfind with position 0 is a starts-with test: the session cookie must be named QBSESSIONID.
    std::string cookie = header(first.headers, "Set-Cookie");
    ASSERT_EQ(cookie.rfind("QBSESSIONID=", 0), 0u) << cookie;
    // Keeps only "name=value" and drops the cookie attributes after the first ';'.
    std::string pair = cookie.substr(0, cookie.find(';'));

    // The header is spelled "cookie" here and "Cookie" elsewhere; the server accepts either
    // spelling.
    auto details = get("user/GetPersonalDetails", {{"cookie", pair}});
    EXPECT_EQ(details.json["Body"]["NickName"].str(), "小林");
    EXPECT_EQ(details.json["Body"]["Email"].str(), "student1@example.com");
    EXPECT_EQ(details.json["LoginState"].intValue(), 1);
    // Only Pwd and UserName are needed. The count rises to 2, so it persists across logins within
    // one server.
    auto again = post("User/login", R"({"Pwd":"Pass1234","UserName":"student1"})");
    EXPECT_EQ(again.json["Body"]["LoginCount"].intValue(), 2);

    // Without a session there is no Body, and the LoginState key is absent altogether rather than
    // 0.
    auto anonymous = get("user/GetPersonalDetails");
    EXPECT_TRUE(anonymous.json["Body"].isNull());
    EXPECT_FALSE(anonymous.json.contains("LoginState"));
    EXPECT_TRUE(get("user/GetPersonalDetails", {{"Cookie", "QBSESSIONID=forged"}}).json["Body"].isNull());
    // A wrong password, an unknown user, a missing Pwd, non-JSON text and a JSON array each fail
    // with a null Body and no cookie.
    for (const char* body : {R"({"Pwd":"wrong","UserName":"student1"})", R"({"Pwd":"Pass1234","UserName":"nobody"})",
                             R"({"UserName":"student1"})", "not json", "[1,2]"}) {
        auto r = post("User/login", body);
        EXPECT_TRUE(r.json["Body"].isNull()) << body;
        EXPECT_TRUE(header(r.headers, "Set-Cookie").empty()) << body;
    }
}

TEST_F(RefServerTest, TestDescriptionsNameOnlyQuestionsOfTheBank) {
    auto bank = bankIds();
    auto db = os::Database::open(kData / "banks" / "quenlowcore.db", os::Database::Mode::ReadOnly);
    // The chapter tree is stored as JSON text in the Content column of one OtherContent row.
    auto doc = db->query("select * from OtherContent where Type= ? and KeyWord= ?", {"Chapter", "ChapterList"});
    auto tree = *Value::parseJson(doc->front().string("Content"));
    int withQuestions = 0;
    // std::function lets the lambda call itself. Every node of the tree is requested. A node with
    // Total 0 must give a null Body. Any other node must return its own name, a Score equal to
    // Total, and only ids found in the bank.
    std::function<void(const Value&)> walk = [&](const Value& nodes) {
        for (const auto& n : nodes.items()) {
            auto r = get("exam/quenlowcore/Chapter/Test/" + n["ID"].stringValue()).json;
            if (n["Total"].intValue() == 0) {
                EXPECT_TRUE(r["Body"].isNull()) << n["Name"].str();
            } else {
                ++withQuestions;
                EXPECT_EQ(r["Body"]["Name"].str(), n["Name"].str());
                EXPECT_EQ(r["Body"]["Score"].intValue(), n["Total"].intValue()) << n["Name"].str();
                for (auto id : ids(r["Body"])) EXPECT_TRUE(bank.count(id)) << id;
            }
            walk(n["Childs"]);
        }
    };
    walk(tree["Body"]);
    // Keeps the walk from passing trivially on an empty or question-free tree.
    EXPECT_GT(withQuestions, 10);

    // Asking for 20 random questions must name exactly 20, all from the bank.
    auto random = get("exam/GetRandomTest/quenlowcore/20").json["Body"];
    auto randomIds = ids(random);
    EXPECT_EQ(randomIds.size(), 20u);
    for (auto id : randomIds) EXPECT_TRUE(bank.count(id));

    // The styles of subjects 101 and 201 must be exactly the style ids 1, 2 and 4.
    auto styles = get("exam/SbjsStyle/quenlowcore/101,201").json["Body"];
    std::set<std::int64_t> styleIds;
    for (const auto& s : styles.items()) styleIds.insert(s["StyleID"].intValue());
    EXPECT_EQ(styleIds, (std::set<std::int64_t>{1, 2, 4}));
    EXPECT_FALSE(styles.at(0)["Style1"].str().empty());

    // KeyWord asks for a count per style key: 3, 1 and 0. The zero-count style adds no session, so
    // two sessions come back holding 3 + 1 = 4 ids.
    auto exam = post("exam/VirtualExam", R"({"AppEName":"quenlowcore","KeyWord":[{"Key":"1","Value":3},{"Key":"4","Value":1},)"
                                         R"({"Key":"2","Value":0}],"Sbjs":"101,201"})")
                    .json["Body"];
    ASSERT_EQ(exam["Sessions"].size(), 2u);
    EXPECT_EQ(exam["Sessions"].at(0)["Type"].str(), "ATEST");
    EXPECT_EQ(exam["Sessions"].at(1)["Type"].str(), "A3TEST");
    EXPECT_EQ(ids(exam).size(), 4u);
    for (auto id : ids(exam)) EXPECT_TRUE(bank.count(id));

    // Shared by the GET and POST cases below.
    struct Bad {
        std::string path;
        std::string body;  // empty: a GET
    };
    // Covers a non-numeric or unknown chapter id, an unknown subject, a non-numeric count, a
    // subject whose random test yields nothing, a bad style list, a request without KeyWord, a
    // count of 5 for subject 103, and truncated JSON. Each must answer with a null Body.
    for (const Bad& b :
         {Bad{"exam/quenlowcore/Chapter/Test/abc", ""}, Bad{"exam/quenlowcore/Chapter/Test/9999", ""},
          Bad{"exam/nosuch/Chapter/Test/101", ""}, Bad{"exam/GetRandomTest/quenlowcore/x", ""},
          Bad{"exam/GetRandomTest/quenloworal/20", ""}, Bad{"exam/SbjsStyle/quenlowcore/1,x", ""},
          Bad{"exam/VirtualExam", R"({"AppEName":"quenlowcore","Sbjs":"101"})"},
          Bad{"exam/VirtualExam", R"({"AppEName":"quenlowcore","KeyWord":[{"Key":"1","Value":5}],"Sbjs":"103"})"},
          Bad{"exam/VirtualExam", "{"}}) {
        auto r = b.body.empty() ? get(b.path) : post(b.path, b.body);
        ASSERT_TRUE(r.json.contains("Body")) << b.path;
        EXPECT_TRUE(r.json["Body"].isNull()) << b.path << " " << b.body;
    }
}

TEST_F(RefServerTest, SearchPagesByTwentyWithTheTotalInMessage) {
    // Builds a findTest request. PageIndex and PageSize go as strings, the way the client sends
    // them.
    auto body = [](const std::string& word, int page) {
        return Value::object({{"AppEName", "quenlowcore"},
                              {"SbjIDs", ""},
                              {"Word", word},
                              {"PageIndex", std::to_string(page)},
                              {"PageSize", "20"}})
            .toJson();
    };
    auto first = post("exam/findTest", body("the", 1)).json;
    // Message carries the total number of matches as a decimal string; std::stoi throws if it is
    // not a number.
    int total = std::stoi(first["Message"].str());
    ASSERT_GT(total, 20);
    EXPECT_EQ(ids(first["Body"]).size(), 20u);
    auto second = post("exam/findTest", body("the", 2)).json;
    // Page 2 holds the remainder, so a total of, say, 33 gives 20 ids on page 1 and 13 on page 2.
    EXPECT_EQ(static_cast<int>(ids(second["Body"]).size()), total - 20);
    // A page past the end has a null Body but still reports the total in Message.
    auto beyond = post("exam/findTest", body("the", 3)).json;
    EXPECT_TRUE(beyond["Body"].isNull());
    EXPECT_EQ(beyond["Message"].str(), std::to_string(total));

    // All words must appear, in any letter case; Chinese words too.
    EXPECT_EQ(ids(post("exam/findTest", body("LUCY coach", 1)).json["Body"]), std::vector<std::int64_t>{22});
    // U+3000 is the ideographic space; it separates words just as an ASCII space does.
    EXPECT_EQ(ids(post("exam/findTest", body("coach\u3000lucy", 1)).json["Body"]), std::vector<std::int64_t>{22});
    // One absent word makes the whole search match nothing. A query of spaces only counts 0 rather
    // than failing.
    EXPECT_EQ(post("exam/findTest", body("熟能生巧 nothing", 1)).json["Message"].str(), "0");
    EXPECT_EQ(post("exam/findTest", body("  ", 1)).json["Message"].str(), "0");

    // Missing paging fields, a PageIndex of 0 and a top-level array are each refused with a null
    // Body.
    for (const char* bad : {R"({"AppEName":"quenlowcore","Word":"the"})",
                            R"({"AppEName":"quenlowcore","SbjIDs":"","Word":"the","PageIndex":"0","PageSize":"20"})", "[]"})
        EXPECT_TRUE(post("exam/findTest", bad).json["Body"].isNull()) << bad;
}

TEST_F(RefServerTest, LogsAreKeptForInspection) {
    auto login = post("User/login", R"({"Pwd":"demo1234","UserName":"demo"})");
    std::string cookie = header(login.headers, "Set-Cookie");
    std::string log = R"({"Caption":"冠词用法","CptID":"1012","TestKind":1,"ReplyLogArr":[{"AllTestID":"5"}]})";
    // The reply log needs the session cookie. The server records the subject from the path and the
    // user from the session.
    auto r = post("exam/quenlowcore/replylog", log, {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    EXPECT_EQ(r.json["Body"].boolValue(), true);
    EXPECT_TRUE(post("exam/quenlowcore/replylog", "{broken").json["Body"].isNull());
    EXPECT_EQ(post("sys/Log", R"({"UserName":"游客","Content":"crash"})").json["Body"].boolValue(), true);
    // An empty body is refused and not logged; errorLogs() holding one entry shows that only the
    // crash report was kept.
    EXPECT_TRUE(post("sys/Log", "").json["Body"].isNull());

    // replyLogs() keeps each accepted log with its parsed JSON body.
    auto logs = server->replyLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].subject, "quenlowcore");
    EXPECT_EQ(logs[0].user, "demo");
    EXPECT_EQ(logs[0].body["TestKind"].intValue(), 1);
    ASSERT_EQ(server->errorLogs().size(), 1u);
    EXPECT_EQ(server->errorLogs()[0]["Content"].str(), "crash");

    // requests() records every request the API port saw. The last is the sys/Log post; its path is
    // split into segments on '/', and its header keys are looked up in lower case.
    auto requests = server->requests();
    ASSERT_FALSE(requests.empty());
    const auto& last = requests.back();
    EXPECT_EQ(last.method, "POST");
    EXPECT_EQ(last.segments, (std::vector<std::string>{"api", "1.0", "json", "sys", "Log"}));
    EXPECT_EQ(last.headers.at("content-type"), "application/json");
    // clearRecords() empties both the request record and the reply logs.
    server->clearRecords();
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(server->replyLogs().empty());
}

TEST_F(RefServerTest, HostileRequestsGetErrorRepliesAndTheServerLives) {
    // 100000 nested arrays. The server must refuse with 400 rather than crash on deep nesting.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& body : {deep, std::string("{\"Content\":\"\xff\xfe\"}")}) {
        auto r = post("sys/Log", body);
        EXPECT_EQ(r.status, 400);
        EXPECT_TRUE(r.json["Body"].isNull());
        // The update port's query endpoint refuses the same bodies with a non-zero status.
        EXPECT_NE(query(body)["status"].intValue(), 0);
    }
    // A 5 MiB body is refused with 413 before any handler logs it. Together with the 400s above,
    // this leaves errorLogs() empty.
    auto big = api->Post(std::string(kPrefix) + "sys/Log", std::string(5 * 1024 * 1024, ' '), "application/json");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_TRUE(server->errorLogs().empty());
    // Broken escapes and an escaped NUL each get a 4xx or 5xx reply rather than a dropped
    // connection.
    for (const char* target : {"/api/1.0/json/exam/%", "/api/1.0/json/sys/Quote%2", "/%00", "/tk_img/imgdir_x/%E4"}) {
        auto r = api->Get(target);
        ASSERT_TRUE(r) << target;
        EXPECT_GE(r->status, 400) << target;
    }
    EXPECT_TRUE(get("sys/Quote").json["Body"].isArray());  // still serving
}

TEST_F(RefServerTest, AnnouncementsAndTheForcedLogoutSwitch) {
    // Body is an array of announcements; each is itself an array whose first item is the title.
    auto two = get("sys/GetAnnouncement/231/quenlowcore").json["Body"];
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two.at(0).size(), 3u);
    EXPECT_EQ(two.at(0).at(0).str(), "题库更新通知");
    EXPECT_EQ(get("sys/GetAnnouncement/231/quenlowlisten").json["Body"].size(), 1u);
    // A subject with no announcements gets an empty array, not null.
    auto none = get("sys/GetAnnouncement/231/quenloworal").json;
    EXPECT_TRUE(none["Body"].isArray());
    EXPECT_TRUE(none["Body"].empty());

    // While forced logout is on, every reply carries LoginState 2. This includes error replies,
    // unknown paths and the login itself.
    server->setForceLogout(true);
    for (const char* path : {"sys/Quote", "user/AppInfo/nosuch", "no/such/path"})
        EXPECT_EQ(get(path).json["LoginState"].intValue(), 2) << path;
    EXPECT_EQ(post("User/login", R"({"Pwd":"demo1234","UserName":"demo"})").json["LoginState"].intValue(), 2);
    server->setForceLogout(false);
    // Once switched off, the LoginState key is absent again.
    EXPECT_FALSE(get("sys/Quote").json.contains("LoginState"));
}

TEST_F(RefServerTest, ReplyFaultsHitTheirPathForTheNextRequests) {
    const std::string path = "sys/GetAnnouncement/231/quenlowcore";
    // Each fault is paired with a check on the raw httplib result, since some faults yield no
    // parseable JSON.
    struct Case {
        refserver::ReplyFault fault;
        const char* name;
        std::function<void(const httplib::Result&)> check;
    };
    const Case cases[] = {
        {refserver::ReplyFault::NoReply, "no reply", [](const httplib::Result& r) { EXPECT_FALSE(r); }},
        {refserver::ReplyFault::NotJson, "not JSON",
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             EXPECT_FALSE(Value::parseJson(r->body));
         }},
        {refserver::ReplyFault::NullBody, "null Body",
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             auto v = Value::parseJson(r->body);
             ASSERT_TRUE(v);
             EXPECT_TRUE((*v)["Body"].isNull());
             EXPECT_FALSE((*v)["Message"].str().empty());
         }},
        {refserver::ReplyFault::WrongShape, "wrong shape",
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             auto v = Value::parseJson(r->body);
             ASSERT_TRUE(v);
             EXPECT_TRUE((*v)["Body"].isString()) << r->body;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Arms the fault for the next 2 requests whose path starts with the given prefix. The full
        // announcement path matches it.
        server->setReplyFault("sys/GetAnnouncement", c.fault, 2);
        c.check(api->Get(kPrefix + path));
        // Another path is not touched; the count is per path.
        EXPECT_EQ(get("sys/Quote").status, 200);
        c.check(api->Get(kPrefix + path));
        // The third request is served normally, with both announcements.
        EXPECT_EQ(get(path).json["Body"].size(), 2u) << "used up after two";
    }

    // Slow: held for the delay, or until released.
    server->setSlowDelay(30);
    server->setReplyFault("User/login", refserver::ReplyFault::Slow);
    // The slow login runs on its own thread with its own client, so the test thread can still call
    // releaseStalls().
    auto slow = std::async(std::launch::async, [&] {
        httplib::Client c("127.0.0.1", server->apiPort());
        return c.Post(std::string(kPrefix) + "User/login", R"({"Pwd":"demo1234","UserName":"demo"})", "application/json");
    });
    EXPECT_EQ(slow.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    server->releaseStalls();
    auto r = slow.get();
    ASSERT_TRUE(r);
    // A released reply is the normal one, not an error.
    EXPECT_EQ((*Value::parseJson(r->body))["Body"]["UserName"].str(), "demo");

    // A release lets go what arrived before it, also a reply whose handler has not reached its
    // wait yet (a test releases as soon as the server has seen the request).
    server->setSlowDelay(600);
    // Repeated 20 times to catch a release that races the handler.
    for (int i = 0; i < 20; ++i) {
        server->setReplyFault("User/login", refserver::ReplyFault::Slow);
        // Snapshotting the request count and spinning until it grows ensures the release happens
        // only after the server has the request.
        size_t seen = server->requests().size();
        auto held = std::async(std::launch::async, [&] {
            httplib::Client c("127.0.0.1", server->apiPort());
            return c.Post(std::string(kPrefix) + "User/login", R"({"Pwd":"demo1234","UserName":"demo"})", "application/json");
        });
        while (server->requests().size() == seen) std::this_thread::yield();
        server->releaseStalls();
        // With the delay raised to 600, a ready reply within 60 s shows that the release reached
        // the stalled reply.
        ASSERT_EQ(held.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "round " << i;
        EXPECT_TRUE(held.get());
    }

    // Replaced, then switched off.
    server->setReplyFault("sys", refserver::ReplyFault::NullBody, 5);
    server->setReplyFault("sys", refserver::ReplyFault::None);
    EXPECT_FALSE(get("sys/Quote").json["Body"].isNull());
}

TEST_F(RefServerTest, RawRepliesStandForTheNextRequestsToAPath) {
    // The raw text is sent verbatim with status 200 for the next 2 requests under this prefix.
    server->setRawReply("sys/GetAnnouncement", "{not json", 2);
    for (int i = 0; i < 2; ++i) {
        auto r = api->Get(std::string(kPrefix) + "sys/GetAnnouncement/231/quenlowcore");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "{not json");
    }
    EXPECT_EQ(get("sys/GetAnnouncement/231/quenlowcore").json["Body"].size(), 2u);  // used up

    // Another path is not touched; a later text for the same path replaces the first; 0 removes it.
    server->setRawReply("sys/GetAnnouncement/231", R"({"Body":null,"Message":"x"})", 5);
    server->setRawReply("sys/GetAnnouncement/231", R"({"Message":"none"})", 5);
    EXPECT_TRUE(get("sys/Quote").json["Body"].isArray());
    EXPECT_EQ(get("sys/GetAnnouncement/231/quenlowcore").json["Message"].str(), "none");
    // The raw text has no Body key at all, so the lookup gives a missing value rather than null.
    EXPECT_TRUE(get("sys/GetAnnouncement/231/quenlowcore").json["Body"].isNone());
    // A count of 0 removes the raw reply, and normal service returns.
    server->setRawReply("sys/GetAnnouncement/231", "", 0);
    EXPECT_EQ(get("sys/GetAnnouncement/231/quenlowcore").json["Body"].size(), 2u);
}

TEST_F(RefServerTest, TheSiteServesPagesAndVideosWithRanges) {
    auto page = api->Get("/site/news.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("考试资讯"), std::string::npos);
    // A share page with a query string is still served as HTML.
    auto share = api->Get("/site/share/sina/share/share.php?appkey=&url=x&title=y");
    ASSERT_TRUE(share);
    EXPECT_EQ(share->status, 200);
    EXPECT_EQ(share->get_header_value("Content-Type"), "text/html; charset=utf-8");

    // Reads the whole clip in binary mode for byte comparison.
    const std::string clip = [] {
        std::ifstream in(kData / "site" / "video" / "lesson.mp4", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The clip must be large enough for the range offsets below to fall inside it.
    ASSERT_GT(clip.size(), 100000u);
    const std::string size = std::to_string(clip.size());
    struct Case {
        const char* name;
        std::string range;
        int status;
        std::string contentRange;
        size_t from = 0, length = 0;
    };
    const Case cases[] = {
        {.name = "whole", .range = "", .status = 200, .contentRange = "", .from = 0, .length = clip.size()},
        {.name = "a seek",
         .range = "bytes=1000-",
         .status = 206,
         .contentRange = "bytes 1000-" + std::to_string(clip.size() - 1) + "/" + size,
         .from = 1000,
         .length = clip.size() - 1000},
        {.name = "an end past the file",
         .range = "bytes=10-99999999",
         .status = 206,
         .contentRange = "bytes 10-" + std::to_string(clip.size() - 1) + "/" + size,
         .from = 10,
         .length = clip.size() - 10},
        {.name = "past the end", .range = "bytes=" + size + "-", .status = 416, .contentRange = "bytes */" + size},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers h;
        if (!c.range.empty()) h.emplace("Range", c.range);
        auto r = api->Get("/site/video/lesson.mp4", h);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange);
        // A 416 reply has no content to compare.
        if (c.status == 416) continue;
        EXPECT_EQ(r->get_header_value("Content-Type"), "video/mp4");
        // EXPECT_TRUE on == avoids printing two large binary strings on a mismatch; only the
        // received size is shown.
        EXPECT_TRUE(r->body == clip.substr(c.from, c.length)) << r->body.size();
    }
    // Nothing outside the site, nothing missing.
    for (const char* path : {"/site/nosuch.html", "/site/%2E%2E/server.json", "/site/..%2Fserver.json", "/site/video/"}) {
        auto r = api->Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_EQ(r->body.find("\"Body\""), std::string::npos) << path;
    }
}

// The mobile site's chat page lists what its user sent, the opinions page what everybody sent,
// each text escaped; a guest's goes in as "游客", an error report is the reporter's own.
TEST_F(RefServerTest, TheMobileSitePagesListTheSuggestionsSent) {
    auto signIn = post("User/login", R"({"Pwd":"demo1234","UserName":"demo"})");
    std::string cookie = header(signIn.headers, "Set-Cookie");
    // Keeps only the "name=value" part of the cookie.
    cookie = cookie.substr(0, cookie.find(';'));
    ASSERT_FALSE(cookie.empty());
    // Body true means the suggestion was stored.
    auto send = [&](const std::string& content, const httplib::Headers& h) {
        return post("user/UserSuggestion", Value::object({{"Content", content}, {"AppCName", "综合英语"}}).toJson(), h)
            .json["Body"];
    };
    // Markup and an ampersand must come back escaped on both pages.
    EXPECT_EQ(send("第一条 <b>意见</b> & 更多", {{"Cookie", cookie}}), Value(true));
    EXPECT_EQ(send("游客的意见", {}), Value(true));
    // The Client-Type header marks an error report; its text, including "/R/N", is listed
    // unchanged.
    EXPECT_EQ(send("AllTestId:7/R/NBatchId:1/R/N错字", {{"Cookie", cookie}, {"Client-Type", "Entitled_Revised_Wrong"}}),
              Value(true));

    auto page = [&](const std::string& path) {
        auto r = api->Get(path);
        EXPECT_TRUE(r) << path;
        if (!r) return std::string();
        EXPECT_EQ(r->status, 200) << path;
        EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8") << path;
        return r->body;
    };
    const std::string chat = page("/site/mobile/feedback/iPhoneFeedbackChat.aspx?username=demo");
    EXPECT_NE(chat.find("<p class=\"msg\">第一条 &lt;b&gt;意见&lt;/b&gt; &amp; 更多</p>"), std::string::npos) << chat;
    EXPECT_NE(chat.find("<p class=\"msg\">AllTestId:7/R/NBatchId:1/R/N错字</p>"), std::string::npos) << chat;
    // A guest's suggestion must not show on demo's own chat page.
    EXPECT_EQ(chat.find("游客的意见"), std::string::npos) << "only the user's own";

    // The heading echoes the decoded softname, then the terminal.
    const std::string all =
        page("/site/mobile/MobileDevicesEntry.aspx?type=opinion&username=demo&softname=%E7%BB%BC%E5%90%88&terminal=iphone");
    EXPECT_NE(all.find("<h3>综合 iphone</h3>"), std::string::npos) << all;
    // Lists every sender in the order they sent, each name followed by a full-width colon.
    EXPECT_NE(all.find("<li>demo：第一条 &lt;b&gt;意见&lt;/b&gt; &amp; 更多</li><li>游客：游客的意见</li>"), std::string::npos)
        << all;
    // No raw tag from the suggestions survives anywhere on the page.
    EXPECT_EQ(all.find("<b>"), std::string::npos);
}

TEST_F(RefServerTest, PicturesAndHeadPhotos) {
    auto pic = api->Get("/tk_img/imgdir_quenlowcore/%E7%A4%BA%E6%84%8F%E5%9B%BE4.png");  // 示意图4.png
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->status, 200);
    EXPECT_EQ(pic->body, file("tk_img/imgdir_quenlowcore/示意图4.png"));
    EXPECT_EQ(pic->get_header_value("Content-Type"), "image/png");
    // Head photos are named by user id; 1001 is the id student1 logs in with.
    auto photo = api->Get("/Img_UID/1001.jpg");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->status, 200);
    EXPECT_EQ(photo->body, file("Img_UID/1001.jpg"));

    // A user with no photo, a missing picture and escaped traversal attempts all get 404.
    for (const char* path :
         {"/Img_UID/1002.jpg", "/tk_img/imgdir_quenlowcore/nosuch.png", "/tk_img/imgdir_quenlowcore/..%2F..%2Fserver.json",
          "/tk_img/imgdir_quenlowcore/%2E%2E", "/tk_img/..%2Fpackages/x", "/Img_UID/..%2Fserver.json"}) {
        auto r = api->Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
}

TEST_F(RefServerTest, UpdateCentreOffersWhatLiesBeyondTheBatch) {
    auto body = [](const std::string& subject, const std::string& batch) {
        // max_batchid is inserted unquoted, so passing "\"2\"" turns it into a JSON string.
        return R"({"app_ename":")" + subject + R"(","app_version":231,"client_type":6,"max_batchid":)" + batch + "}";
    };
    // "packe_type" is spelled as the server sends it.
    auto types = [](const Value& reply) {
        std::vector<std::int64_t> out;
        for (const auto& i : reply["update_list"].items()) out.push_back(i["packe_type"].intValue());
        return out;
    };
    // A batch of -1 asks for everything, which is four packages of types 6, 1, 3 and 8, in that
    // order.
    auto fresh = query(body("quenlowcore", "-1"));
    EXPECT_EQ(fresh["status"].intValue(), 0);
    EXPECT_EQ(types(fresh), (std::vector<std::int64_t>{6, 1, 3, 8}));
    const Value& item = fresh["update_list"].at(0);
    // Field names keep the server's spellings, e.g. "packege_url" and "alow_min_appversion".
    for (const char* key : {"id", "app_ename", "client_type", "packe_type", "packege_url", "publish_time", "update_content",
                            "max_batchid", "alow_min_appversion", "alow_min_batchid"})
        EXPECT_TRUE(item.contains(key)) << key;
    std::string url = item["packege_url"].str();
    // Package URLs point at the update port on loopback.
    std::string prefix = "http://127.0.0.1:" + std::to_string(server->updatePort()) + "/packages/quenlowcore/";
    EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
    EXPECT_EQ(url.substr(url.rfind('/') + 1), "quenlowcore_1_full.zip");

    // From batch 2 only types 3 and 8 lie beyond; from batch 4 nothing does.
    EXPECT_EQ(types(query(body("quenlowcore", "2"))), (std::vector<std::int64_t>{3, 8}));
    EXPECT_TRUE(types(query(body("quenlowcore", "4"))).empty());
    // A subject without packages succeeds with an empty list.
    auto none = query(body("quenloworal", "-1"));
    EXPECT_EQ(none["status"].intValue(), 0);
    EXPECT_TRUE(none["update_list"].isArray());
    EXPECT_TRUE(none["update_list"].empty());

    // Covers an unknown subject, a string batch, truncated JSON and a request lacking every other
    // field. Each must give a non-zero status and a message.
    for (const std::string& bad : {body("nosuch", "-1"), body("quenlowcore", "\"2\""), std::string("{"),
                                   std::string(R"({"app_ename":"quenlowcore"})")}) {
        auto r = query(bad);
        EXPECT_NE(r["status"].intValue(), 0) << bad;
        EXPECT_FALSE(r["message"].str().empty()) << bad;
    }
}

TEST_F(RefServerTest, DroppedDownloadResumesWithRange) {
    const std::string path = "/packages/quenlowcore/quenlowcore_1_full.zip";
    const std::string whole = file("packages/quenlowcore/quenlowcore_1_full.zip");
    // Drop cuts the connection after the first half of the file.
    server->setDownloadFault(refserver::DownloadFault::Drop);
    std::string received;
    // The receiver appends each chunk as it arrives, so the bytes before the drop are kept even
    // though the Result fails.
    auto first = update->Get(path, [&](const char* data, size_t n) {
        received.append(data, n);
        return true;
    });
    EXPECT_FALSE(first);  // the connection closed before Content-Length was reached
    EXPECT_EQ(received, whole.substr(0, whole.size() / 2));

    // Resumes from the received size, as a download client would.
    auto rest = update->Get(path, {{"Range", "bytes=" + std::to_string(received.size()) + "-"}});
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->status, 206);
    EXPECT_EQ(rest->get_header_value("Content-Range"), "bytes " + std::to_string(received.size()) + "-" +
                                                           std::to_string(whole.size() - 1) + "/" +
                                                           std::to_string(whole.size()));
    EXPECT_EQ(received + rest->body, whole);

    // A plain request afterwards gets the whole file with a matching Content-Length.
    auto full = update->Get(path);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, 200);
    EXPECT_EQ(full->get_header_value("Content-Length"), std::to_string(whole.size()));
    // A start equal to the file size lies past the end, so the reply is 416.
    auto past = update->Get(path, {{"Range", "bytes=" + std::to_string(whole.size()) + "-"}});
    ASSERT_TRUE(past);
    EXPECT_EQ(past->status, 416);
    auto missing = update->Get("/packages/quenlowcore/..%2F..%2Fserver.json");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(RefServerTest, StalledDownloadHangsUntilReleased) {
    const std::string whole = file("packages/quenlowcore/quenlowcore_2_patch.db");
    server->setDownloadFault(refserver::DownloadFault::Stall);
    // Signalled when exactly half has arrived, which is where the stall holds the download.
    std::promise<void> halfway;
    std::string received;
    std::thread client([&] {
        httplib::Client c("127.0.0.1", server->updatePort());
        // A long read timeout, so that only releaseStalls() ends the client's wait.
        c.set_read_timeout(60, 0);
        auto r = c.Get("/packages/quenlowcore/quenlowcore_2_patch.db", [&](const char* data, size_t n) {
            received.append(data, n);
            if (received.size() == whole.size() / 2) halfway.set_value();
            return true;
        });
        // Releasing a stalled download ends it without the rest of the file.
        EXPECT_FALSE(r);
    });
    ASSERT_EQ(halfway.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    server->releaseStalls();
    client.join();
    EXPECT_EQ(received, whole.substr(0, whole.size() / 2));
    // The fault was for one download only.
    auto next = update->Get("/packages/quenlowcore/quenlowcore_2_patch.db");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, whole);
}

}  // namespace

TEST(RefServerLifeTest, StopRightAfterStartReturns) {
    // Stopping before the listening threads run must not leave them listening.
    for (int i = 0; i < 20; ++i) {
        // A fresh server each round; its destructor runs after stop().
        refserver::RefServer server({kData});
        std::string err;
        ASSERT_TRUE(server.start(&err)) << err;
        server.stop();
    }
}

TEST(RefServerLifeTest, PortsInUseAreRefusedAndTheFirstServerKeepsThem) {
    refserver::RefServer first({kData});
    std::string err;
    ASSERT_TRUE(first.start(&err)) << err;
    // All three ports are copied from the running server, so the second server asks for ports
    // already taken.
    refserver::Options same{kData};
    same.apiPort = first.apiPort();
    same.updatePort = first.updatePort();
    same.verifyPort = first.verifyPort();
    refserver::RefServer second(same);
    // The clash must make start() fail rather than share or steal the ports.
    EXPECT_FALSE(second.start(&err));
    httplib::Client api("127.0.0.1", first.apiPort());
    // The first server keeps answering on its API port after the refused start.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(api.Get((std::string(kPrefix) + "sys/Quote").c_str())->status, 200) << i;
    first.stop();
}
