// Packages with a bound, on the user's roads (the first download from the home grid, 重下题库 in
// the settings): an update centre that announces or sends more than any bank, and a disk with too
// little room. The download is refused with a message, its partial file removed, the bank the
// user had kept, and the app's memory stays flat. The packages come from a hostile front on
// loopback before the reference server's update centre.
#include <httplib.h>

#include "bank/BankScreens.h"
#include "bank/QBHelperUpdate.h"
#include "bank/UpdateSoftwareViewController.h"
#include "home/SettingViewController.h"
#include "platform/os/HttpClient.h"
#include "tests/home/HomeFixture.h"
#include "tests/support/HostileFront.h"
#include "tests/support/MemoryUse.h"

namespace {

namespace fs = std::filesystem;
using os::Value;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
const std::string kFullBank = "/packages/quenlowcore/quenlowcore_1_full.zip";
const std::string kTooLarge = "更新包过大，已拒绝下载";
const std::string kNoSpace = "磁盘剩余空间不足，请清理后重试";

std::string withoutScheme(std::string url) { return url.substr(url.find("//") + 2); }

// A hostile front before the reference server's update centre, the app's centre while it lives.
// The front passes the centre's offer on as it came, which names the reference server's own port
// as the packages' server (the app refuses that as another server): here the offer names the
// front instead, so the packages come through it.
class CentreFront {
public:
    explicit CentreFront(const refserver::RefServer& server)
        : upstream_(server.updateBaseUrl().substr(0, server.updateBaseUrl().size() - std::string("/api/").size())),
          front_(upstream_) {
        front_.answer("/api/1.0/json/query", [this](const httplib::Request& req, httplib::Response& res) {
            httplib::Client centre(upstream_);
            auto reply = centre.Post(req.target, req.body, "application/json");
            if (!reply) {
                res.status = 502;
                return;
            }
            std::string body = reply->body;
            const std::string from = withoutScheme(upstream_), to = withoutScheme(front_.root());
            for (size_t at = body.find(from); at != std::string::npos; at = body.find(from, at + to.size()))
                body.replace(at, from.size(), to);
            res.set_content(body, "application/json");
        });
        ServerApi::setUpdateBaseUrl(front_.root() + "/api/");
    }
    testsupport::HostileFront& front() { return front_; }

    // A handler that announces a package far past any bank (2 GiB) and sends zeros.
    testsupport::HostileFront::Handler announcedPastTheCap() {
        return [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(2 * kGiB, "application/zip", [this](size_t, size_t length, httplib::DataSink& sink) {
                static const std::string zeros(64 * 1024, '\0');
                size_t n = std::min(length, zeros.size());
                if (front_.stopping() || !sink.write(zeros.data(), n)) return false;
                front_.sent(n);
                return true;
            });
        };
    }

private:
    std::string upstream_;
    testsupport::HostileFront front_;
};

// What stops a package, as the test arranges it, and what the user is told.
struct Refusal {
    const char* what;
    enum class Package { PassedOn, AnnouncedPastTheCap, Endless } package;
    // The home disk's free bytes before the full bank's file (a full disk cannot be made here:
    // the client's stand-in for the disk); nothing: the real disk's.
    std::optional<std::uint64_t> diskFree;
    std::string message;
    std::vector<std::string> buttons;
};
const Refusal kRefusals[] = {
    {"a package announced past the cap", Refusal::Package::AnnouncedPastTheCap, std::nullopt, kTooLarge, {"确定"}},
    {"a disk with less free than must stay (64 MB)", Refusal::Package::PassedOn, 32 * kMiB, kNoSpace, {"停止下载", "重试"}},
    // No length: only the disk, looked at while the package comes, stops it.
    {"the disk running short while a package without end comes", Refusal::Package::Endless, (64 + 48) * kMiB, kNoSpace,
     {"停止下载", "重试"}},
};

class PackageBoundsTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        registerBankScreens();
        chooseSubject();
        app->userSession().set("appInfo", Value::object({{"Name", "综合英语"}, {"EName", "quenlowcore"}}));
        startServer();
    }
    void TearDown() override {
        waitFor([] { return !updateScreenShown(); }, 5);
        closeAlerts();
        os::HttpClient::setFreeSpaceForTesting(nullptr);
        ui::SidePanelController::setDidLoadHook(nullptr);
        HomeFixture::TearDown();
    }

    static bool updateScreenShown() { return ui::testing::findByIdentifier("updateSoftware") != nullptr; }
    static fs::path bankFile() { return fs::path(QBHelper::dbSavePath()) / "quenlowcore.db"; }
    static std::string readFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The refused package's partial file (the others the stop cancelled keep theirs).
    static fs::path fullBankTemp() { return *QBHelper::downloadCacheDirectoryUpdate() + "/quenlowcore_1_full.zip.temp"; }

    // Until an alert with message shows (calling meanwhile each turn); its buttons' titles.
    static std::vector<std::string> buttonsOfAlert(const std::string& message, const std::function<void()>& meanwhile) {
        std::shared_ptr<ui::AlertView> found;
        waitFor(
            [&] {
                meanwhile();
                for (auto& a : ui::AlertView::visibleAlerts())
                    if (a->message() == message) found = a;
                return found != nullptr;
            },
            120);
        if (!found) {
            auto up = alertMessages();
            return {"(no alert \"" + message + "\"; up: " + (up.empty() ? "none" : up.back()) + ")"};
        }
        std::vector<std::string> out;
        for (int i = 0; i < found->numberOfButtons(); ++i) out.push_back(found->buttonTitleAtIndex(i));
        return out;
    }

    // The road (the user's taps up to the offer) with the refusal arranged; the offer accepted,
    // the refusal's alert answered with its first button.
    void refuse(const Refusal& c, const std::function<void()>& toTheOffer) {
        CentreFront centre(*server);
        auto& front = centre.front();
        if (c.package == Refusal::Package::AnnouncedPastTheCap) front.answer(kFullBank, centre.announcedPastTheCap());
        if (c.package == Refusal::Package::Endless) front.answer(kFullBank, front.endless("application/zip"));
        if (c.diskFree)
            os::HttpClient::setFreeSpaceForTesting([free = *c.diskFree, temp = fullBankTemp()](const fs::path&) {
                std::error_code ec;
                std::uint64_t used = fs::file_size(temp, ec);
                if (ec) used = 0;  // not there (yet, or any more)
                return used > free ? 0 : free - used;
            });
        const auto heapBefore = testsupport::heapInUse();
        auto heapPeak = heapBefore;

        toTheOffer();
        auto offer = waitForAlert();
        ASSERT_TRUE(offer);
        ASSERT_EQ(offer->numberOfButtons(), 2);
        ui::testing::pressAlertButton(offer->buttonTitleAtIndex(1));  // 下载, 重下题库 or 继续下载
        ui::testing::pump();
        EXPECT_EQ(buttonsOfAlert(c.message, [&] { heapPeak = std::max(heapPeak, testsupport::heapInUse()); }), c.buttons);
        pressAlert(c.buttons.front());
        EXPECT_FALSE(updateScreenShown());
        EXPECT_FALSE(fs::exists(fullBankTemp())) << "the partial file is removed";
        if (c.package == Refusal::Package::AnnouncedPastTheCap) {
            EXPECT_LT(front.bytesSent(), 64 * kMiB) << "refused before the body";
        }
        if (c.package == Refusal::Package::Endless) {
            // The package went to its file: what the app held never grew by what came.
            EXPECT_GT(front.bytesSent(), 32 * kMiB);
            EXPECT_LT(heapPeak - heapBefore, 16 * kMiB) << "memory stays flat";
        }
        os::HttpClient::setFreeSpaceForTesting(nullptr);
    }
};

// No bank yet: 章节练习 on the home grid offers the download.
TEST_F(PackageBoundsTest, TheFirstDownloadFromTheHomeScreen) {
    ASSERT_TRUE(showMain());
    ASSERT_TRUE(answered("/1.0/json/query"));
    dismissAlerts();
    for (const auto& c : kRefusals) {
        SCOPED_TRACE(c.what);
        refuse(c, [&] { tapGrid(1); });
        EXPECT_FALSE(fs::exists(bankFile()));
    }
}

// 重下题库 in the settings, with a bank: the bank the user had stays.
TEST_F(PackageBoundsTest, ReDownloadingFromTheSettingsKeepsTheBank) {
    installSampleBank();
    const std::string bank = readFile(bankFile());
    ASSERT_TRUE(showMain());
    ASSERT_TRUE(answered("/1.0/json/query"));
    dismissAlerts();
    // 软件设置 from the side menu, opened once and left open.
    ui::testing::tap(*home()->navigationItem().leftBarButtonItem());
    ui::testing::settle();
    ui::testing::chooseRow(*menu()->evenMoreTableViewForTesting(), 1, 0);
    ui::testing::settle();
    ASSERT_TRUE(menu()->currentModalViewControllerForTesting());
    auto settings =
        std::dynamic_pointer_cast<SettingViewController>(menu()->currentModalViewControllerForTesting()->topViewController());
    ASSERT_TRUE(settings);
    const auto& rows = SettingViewController::rowsOf(false);
    const int updateRow =
        static_cast<int>(std::find(rows.begin(), rows.end(), SettingViewController::Row::UpdateDB) - rows.begin());
    for (const auto& c : kRefusals) {
        SCOPED_TRACE(c.what);
        refuse(c, [&] {
            EXPECT_EQ(alertMessages(), std::vector<std::string>{});
            ui::testing::chooseRow(*settings->tableViewForTesting(), updateRow);
        });
        EXPECT_TRUE(readFile(bankFile()) == bank) << "the bank the user had";
    }
}

}  // namespace
