#pragma once
// A test world for the core: the transport's world (tests/core/net/NetFixture.h) with a fresh
// application delegate holding the test window and the session's hooks installed, as the
// delegate's launch installs them (the session's presenter draws the progress overlays).
#include <csignal>
#include <filesystem>
#include <memory>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/QBUncaughtExceptionHandler.h"
#include "core/session/SessionHooks.h"
#include "core/session/SessionScreens.h"
#include "core/store/BaseDAO.h"
#include "platform/ui/Application.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ViewController.h"
#include "tests/core/net/NetFixture.h"

class CoreFixture : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        installSessionHooks();
        app = std::make_shared<AppDelegate>();
        ui::Application::sharedApplication().setDelegate(app);
        app->setWindow(env.windowPtr());
    }
    void TearDown() override {
        app->stopAutoLoginTimer();
        QBUncaughtExceptionHandler::uninstall();
        QBUncaughtExceptionHandler::setRaisesAgain(true);
        QBUncaughtExceptionHandler::resetFaultCount();
        ui::ViewController::setAppearanceHook({});
        BaseDAO::setSqlErrorCounter({});
        NetFixture::TearDown();
    }

    // The report a fatal signal would leave now, alone in the file (install the handler with
    // setRaisesAgain(false) first). Its text when none was written.
    static QBUncaughtExceptionHandler::PendingReport reportOfASignalNow() {
        std::error_code ec;
        std::filesystem::resize_file(QBUncaughtExceptionHandler::reportFilePath(), 0, ec);
        QBUncaughtExceptionHandler::resetFaultCount();
        QBUncaughtExceptionHandler::signalHook(SIGFPE);
        auto reports = QBUncaughtExceptionHandler::pendingReports();
        EXPECT_EQ(reports.size(), 1u);
        return reports.empty() ? QBUncaughtExceptionHandler::PendingReport{"none", {}} : reports[0];
    }

    // Whether a progress overlay (not a toast) is showing.
    static bool overlayShown() {
        return !ui::testing::findAll([](const ui::View& v) {
                    auto* hud = dynamic_cast<const ui::HUD*>(&v);
                    return hud && hud->isShowing() && hud->look().mode != ui::HUD::Mode::Text;
                }).empty();
    }

    std::shared_ptr<AppDelegate> app;
};

// Stand-ins for the side menu and the login screen, which later subsystems provide.
class TestSideMenu : public ui::ViewController, public EvenMoreMenu {
public:
    void userLogout() override { ++logouts; }
    int logouts = 0;
};

class TestLoginScreen : public ui::ViewController, public LoginScreen {
public:
    void setIsStolen(bool on) override { stolen = on; }
    bool stolen = false;
};
