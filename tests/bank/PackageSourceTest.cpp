// Where packages come from: the update centre's own server alone, and never with the API
// session's cookie, whatever the centre's reply names.
#include <httplib.h>

#include <mutex>
#include <thread>

#include "core/session/User.h"
#include "platform/os/HttpClient.h"
#include "platform/os/ListenThread.h"
#include "tests/bank/BankFixture.h"

namespace banktest {
namespace {

// An update centre on loopback whose query reply offers what the test sets, and whose package
// addresses answer with a redirect to where the test says. It keeps the paths it was asked for.
class CentreStandIn {
public:
    CentreStandIn() {
        server_.Post("/api/1.0/json/query", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_);
            res.set_content(reply_, "application/json");
        });
        server_.Get("/packages/.*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_);
            packageRequests_.push_back(req.target);
            res.set_redirect(redirect_);
        });
        server_.set_keep_alive_max_count(1);  // no connection left open for the stop to wait out
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = os::startListening(server_);
    }
    ~CentreStandIn() {
        server_.stop();
        thread_.join();
    }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // One full bank at url.
    void offer(const std::string& url) {
        Value item = Value::object({{"id", 1},
                                    {"app_ename", kSubject},
                                    {"client_type", 6},
                                    {"packe_type", 6},
                                    {"packege_url", url},
                                    {"publish_time", ""},
                                    {"update_content", "全部题库"},
                                    {"max_batchid", 1},
                                    {"alow_min_appversion", 0},
                                    {"alow_min_batchid", -1}});
        std::lock_guard lock(m_);
        reply_ = Value::object({{"status", 0}, {"message", ""}, {"update_list", Value::array({item})}}).toJson();
    }
    void redirectTo(std::string url) {
        std::lock_guard lock(m_);
        redirect_ = std::move(url);
    }
    std::vector<std::string> packageRequests() {
        std::lock_guard lock(m_);
        return packageRequests_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex m_;
    std::string reply_, redirect_;
    std::vector<std::string> packageRequests_;
};

struct LoginSeen : UserDelegate {
    int calls = 0;
    bool ok = false;
    void didLogin(bool success, const Value&) override {
        ok = success;
        ++calls;
    }
};

class PackageSourceTest : public BankFixture {
protected:
    // Signed in as the sign-in does it: the session's cookie in the application's client.
    void signIn(const std::string& name, const std::string& password) {
        auto seen = std::make_shared<LoginSeen>();
        auto user = std::make_shared<User>();
        user->setDelegate(seen);
        user->login(Value::object({{"UserName", name}, {"Pwd", password}}).toJson());
        ASSERT_TRUE(waitFor([&] { return seen->calls > 0; }));
        ASSERT_TRUE(seen->ok);
        ui::testing::settle();
    }
    // The home screen's entry with no bank, its download offer accepted.
    void acceptTheOffer() {
        startDownload(false, false, false, false, false);
        ASSERT_TRUE(waitForAlert());
        ui::testing::pressAlertButton("下载");
        ui::testing::pump();
    }
    // What reached the API server's note deletion.
    std::vector<refserver::Request> deletions() const {
        std::vector<refserver::Request> out;
        for (auto& r : server->requests())
            if (r.target.find("DeleteUserNote") != std::string::npos) out.push_back(r);
        return out;
    }
    static std::vector<fs::path> downloaded() {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(downloadFolder(), ec)) out.push_back(e.path());
        return out;
    }
};

TEST_F(PackageSourceTest, AnAddressOffTheCentreOrOutOfItsFolderIsRefusedUntouched) {
    startServer();
    signIn("student1", "Pass1234");
    CentreStandIn centre;
    ServerApi::setUpdateBaseUrl(centre.root() + "/api/");
    const std::string api = "127.0.0.1:" + std::to_string(server->apiPort());
    const std::string deleteNote = "/api/1.0/json/exam/DeleteUserNote/502/" + kSubject;
    struct Case {
        const char* what;
        std::string url;
        std::string message;
    };
    const Case cases[] = {
        {"the API server", "http://" + api + deleteNote, "更新包不在更新中心的服务器上，已拒绝下载"},
        {"the API server behind the centre's name as user information", centre.root() + "@" + api + deleteNote,
         "更新包不在更新中心的服务器上，已拒绝下载"},
        {"the API server in capitals and with a backslash", "HTTP://" + api + "\\@" + centre.root().substr(7) + deleteNote,
         "更新包不在更新中心的服务器上，已拒绝下载"},
        {"a name climbing out of the download folder", centre.root() + "/packages/" + kSubject + "/..%2F..%2Fdb%2F" + kSubject + ".db",
         "更新包的文件名不可用，已拒绝下载"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        outcome = std::make_shared<Outcome>();
        centre.offer(c.url);
        acceptTheOffer();
        auto alert = waitForAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->numberOfButtons(), 1);
        ui::testing::pressAlertButton("确定");
        ui::testing::pump();
        EXPECT_FALSE(updateScreenShown());
        EXPECT_EQ(outcome->stops, 1);
        EXPECT_EQ(outcome->completions, 0);
        EXPECT_TRUE(requestsDone());
        EXPECT_TRUE(deletions().empty()) << "the note stays";
        EXPECT_TRUE(centre.packageRequests().empty());
        EXPECT_TRUE(downloaded().empty());
        EXPECT_FALSE(fs::exists(bankPath()));
    }
}

TEST_F(PackageSourceTest, ARedirectOffTheCentreIsNotFollowed) {
    startServer();
    signIn("student1", "Pass1234");
    CentreStandIn centre;
    ServerApi::setUpdateBaseUrl(centre.root() + "/api/");
    centre.offer(centre.root() + "/packages/" + kSubject + "/" + kSubject + "_1_full.zip");
    centre.redirectTo(server->apiBaseUrl() + "1.0/json/exam/DeleteUserNote/502/" + kSubject);
    acceptTheOffer();
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "下载失败，请检查网络连接");
    ui::testing::pressAlertButton("停止下载");
    ui::testing::pump();
    EXPECT_EQ(centre.packageRequests().size(), 1u);
    EXPECT_TRUE(deletions().empty()) << "the note stays";
    EXPECT_FALSE(updateScreenShown());
    EXPECT_FALSE(fs::exists(bankPath()));
}

TEST_F(PackageSourceTest, PackagesGoWithoutTheSessionCookie) {
    startServer();
    signIn("student1", "Pass1234");
    // The session's cookie is the API server's, yet its host is the centre's as well.
    ASSERT_FALSE(os::HttpClient::shared().cookies().headerFor(server->updateBaseUrl()).empty());
    ASSERT_TRUE(showUpdateScreen(itemsOfType(offerFromScratch(), {6})));
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_TRUE(outcome->result);
    auto downloads = requestsTo("/" + kSubject + "_1_full.zip");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].server, "update");
    EXPECT_EQ(downloads[0].headers.count("cookie"), 0u);
    EXPECT_EQ(bankBatch(), 1);
}

}  // namespace
}  // namespace banktest
