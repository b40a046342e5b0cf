#pragma once
// A test world for the bank download: the core's world with the subject "quenlowcore" chosen,
// the bank screens registered, and the reference server on loopback, serving the sample data or
// a copy of it that a test has changed.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bank/BankScreens.h"
#include "bank/QBHelperUpdate.h"
#include "bank/UpdateSoftwareViewController.h"
#include "core/session/ScreenRegistry.h"
#include "core/store/DBVersionDAO.h"
#include "platform/os/Bundle.h"
#include "platform/os/Paths.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/SidePanelController.h"
#include "platform/ui/Storyboard.h"
#include "tests/core/session/ScreenFixture.h"

namespace banktest {

namespace fs = std::filesystem;
using os::Value;

inline const std::string kSubject = "quenlowcore";

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// What the callbacks handed to the download flow saw. The completion runs on the worker.
struct Outcome {
    std::atomic<int> completions{0};
    std::atomic<bool> result{false};
    std::atomic<int> stops{0};
};

class BankFixture : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        registerBankScreens();
        app->setIsReachable(1);
        os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "综合英语"}, {"Value", kSubject}}),
                                                           "saveAppName");
    }
    void TearDown() override {
        // A worker still running would outlive the home it works in.
        waitFor([&] { return !updateScreenShown(); }, 5);
        // Alerts outlive the test's window: none may reach the next test.
        for (auto& alert : ui::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        ui::testing::pump();
        ui::SidePanelController::setDidLoadHook(nullptr);
        PackageInstaller::setTrustedAppPackageDigestForTesting(std::nullopt);
        UpdateSoftwareViewController::setStallTimeoutForTesting(10);
        ScreenFixture::TearDown();
    }

    // A copy of the sample data the test may change; the server then answers from it.
    fs::path copySampleData() {
        fs::path dir = os::Paths::home() / "sampledata";
        fs::copy(QBANK_SAMPLEDATA_DIR, dir, fs::copy_options::recursive);
        return dir;
    }
    void startServerOn(const fs::path& dir) {
        server = std::make_unique<refserver::RefServer>(refserver::Options{dir});
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
        ServerApi::setApiBaseUrl(server->apiBaseUrl());
        ServerApi::setUpdateBaseUrl(server->updateBaseUrl());
    }
    // Replaces the subject's package list in a copied data folder.
    static void setPackages(const fs::path& dir, const Value& packages) {
        auto json = Value::parseJson(readFile(dir / "server.json")).value();
        json.member("subjects").member(kSubject).set("packages", packages);
        writeFile(dir / "server.json", json.toJson());
    }
    // The sample's package entries, in batch order.
    static Value samplePackages() {
        auto json = Value::parseJson(readFile(fs::path(QBANK_SAMPLEDATA_DIR) / "server.json")).value();
        return json["subjects"][kSubject]["packages"];
    }
    static fs::path samplePackage(const std::string& file) {
        return fs::path(QBANK_SAMPLEDATA_DIR) / "packages" / kSubject / file;
    }

    static std::string caches() { return os::Paths::caches().string(); }
    static fs::path bankPath() { return caches() + "/db/" + kSubject + ".db"; }
    static fs::path downloadFolder() { return caches() + "/downloadCache/Update_" + kSubject; }
    static fs::path pictureFolder() { return caches() + "/imgcache/" + kSubject; }
    // The finished sample bank (all batches) as the live bank.
    static void installSampleBank(const std::string& which = "banks") {
        fs::create_directories(bankPath().parent_path());
        fs::copy_file(fs::path(QBANK_SAMPLEDATA_DIR) / which / (kSubject + ".db"), bankPath(),
                      fs::copy_options::overwrite_existing);
    }

    // An entry point: the five flags, then the download flow with recording callbacks.
    void startDownload(bool F, bool E, bool H, bool M, bool U, bool requery = false) {
        QBHelperUpdate::setDownSessionFlags(F, E, H, M, U);
        auto seen = outcome;
        QBHelperUpdate::downloadDBWithCancelBlock([] {},
                                                  [seen, requery](bool ok) {
                                                      if (requery)
                                                          QBHelperUpdate::storeJsonObject(QBHelperUpdate::getLibrarySyn());
                                                      seen->result = ok;
                                                      ++seen->completions;
                                                  },
                                                  [seen] { ++seen->stops; });
    }

    // The update screen as the accepted dialog opens it, with recording callbacks.
    std::shared_ptr<UpdateSoftwareViewController> showUpdateScreen(const Value& packages, int status = 0) {
        auto board = ui::Storyboard::storyboardWithName(ui::Storyboard::kPhone);
        auto screen = ScreenRegistry::instantiateAs<UpdateSoftwareViewController>(UpdateSoftwareViewController::kIdentifier,
                                                                                  board);
        if (!screen) return nullptr;
        auto seen = outcome;
        screen->setUp({packages,
                       [seen](bool ok) {
                           seen->result = ok;
                           ++seen->completions;
                       },
                       [seen] { ++seen->stops; }, status});
        ScreenRegistry::showOverlay(screen);
        return screen;
    }
    // The server's offer from scratch (the full bank and what followed it).
    static Value offerFromScratch() {
        return System::normalizeUpdateList(std::make_shared<System>()->querySyn(kSubject, -1))["update_list"];
    }
    static Value itemsOfType(const Value& list, std::initializer_list<int> types) {
        Value out = Value::array();
        for (int t : types)
            for (const auto& item : list.items())
                if (item["packe_type"].intValue() == t) out.push_back(item);
        return out;
    }

    static bool updateScreenShown() { return ui::testing::findByIdentifier("updateSoftware") != nullptr; }
    bool waitForCompletions(int n) {
        return waitFor([&] { return outcome->completions >= n && !updateScreenShown(); }, 30);
    }
    static int bankBatch() { return DBVersionDAO().getMaxBatchID(); }
    DownSession& session() { return app->downSession(); }

    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

}  // namespace banktest
