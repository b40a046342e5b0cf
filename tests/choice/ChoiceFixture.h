#pragma once
// The world of the choice screens: the core's test world with a fresh application delegate, the
// choice screens registered, stand-ins for the home screen and the side menu, and helpers to
// read lists and wait for the screens' requests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "choice/ChoiceScreens.h"
#include "choice/QuoteName.h"
#include "choice/QuoteProduct.h"
#include "choice/SelectProvinceViewController.h"
#include "choice/SelectSeriesViewController.h"
#include "choice/SelectSubjectViewController.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Analytics.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SidePanelController.h"
#include "platform/ui/TableView.h"
#include "tests/core/session/ScreenFixture.h"

// The home screen and the side menu, which a later subsystem provides.
struct HomeStandIn : ui::ViewController {};

class ChoiceFixture : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        os::Analytics::reset();
        fresh();
        registerChoiceScreens();
        for (const char* id : {"sidebar", "evenmore"})
            ScreenRegistry::registerScreen(id, [] { return std::make_shared<HomeStandIn>(); });
    }

    // A new application delegate on the test window, online, not launched.
    void fresh() {
        app = std::make_shared<AppDelegate>();
        ui::Application::sharedApplication().setDelegate(app);
        app->setWindow(env.windowPtr());
        app->setIsReachable(1);
    }

    // A start of the application (no subject saved: the series screen). Returns that screen.
    std::shared_ptr<SelectSeriesViewController> launch() {
        env.window().setRootViewController(nullptr);
        fresh();
        EXPECT_TRUE(ui::Application::sharedApplication().launch());
        ui::testing::settle();
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(env.window().rootViewController());
        if (!nav || nav->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<SelectSeriesViewController>(nav->viewControllers().front());
    }

    // The API server is a loopback port nobody listens on: every request is refused at once.
    static void serverGone() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        ServerApi::setApiBaseUrl("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/api/");
    }

    // The texts of a table's rows, in order.
    static std::vector<std::string> values(const os::Value& list) {
        std::vector<std::string> out;
        for (const auto& item : list.items()) out.push_back(item["Value"].stringValue());
        return out;
    }
    static std::vector<std::string> values(const std::vector<QuoteProduct>& list) {
        std::vector<std::string> out;
        for (const auto& p : list) out.push_back(p.Value());
        return out;
    }

    // Until the client's latest request has been answered (its callback has run).
    static bool clientAnswered(const std::shared_ptr<System>& client) {
        return waitFor([&] { return !client->systemService || !client->systemService->httpRequest(); });
    }

    // The top screen of the window's navigation controller, as a class.
    template <class T>
    std::shared_ptr<T> top() {
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(env.window().rootViewController());
        return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
    }

    // The main screen is the window's root.
    bool mainScreenShown() {
        auto root = std::dynamic_pointer_cast<ui::SidePanelController>(env.window().rootViewController());
        return root && root == app->sidePanelVC() && app->mainInterfaceVC() &&
               app->mainInterfaceVC()->storyboardIdentifier() == "sidebar";
    }

    // The subjects of the edition's "无分类" province on the reference server.
    static inline const std::vector<std::string> kEditionKeys = {"综合英语", "英语听力（基础）", "英语口语"};
    static inline const std::vector<std::string> kEditionValues = {"quenlowcore", "quenlowlisten", "quenloworal"};
};
