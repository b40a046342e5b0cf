#pragma once
// A test world for the transport and the clients: the headless environment (manual clock,
// temporary home, key window), the network reachable but not over Wi-Fi, no cookies, and, when a
// test asks, the reference server on loopback as API server and update centre. Nothing of the
// session: the transport's hooks are the test's to install; its progress overlays are counted by
// a presenter that draws nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/AbstractService.h"
#include "core/net/ServerApi.h"
#include "platform/os/HttpClient.h"
#include "platform/os/Reachability.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Testing.h"
#include "qbank_config.h"
#include "tools/refserver/RefServer.h"

// What a test delegate heard, in order: a recorder derives from it and from the delegate
// interfaces it listens on, and each callback it overrides calls add.
struct CallLog {
    struct Call {
        std::string callback;
        bool ok = false;
        os::Value json;
    };
    std::vector<Call> calls;
    void add(std::string callback, bool ok, const os::Value& json) { calls.push_back({std::move(callback), ok, json}); }
};

// The progress overlays the transport asked for: how many were shown, how many are still open.
struct OverlayCount {
    int shown = 0;
    int open = 0;
};

class CountedOverlay : public ProgressOverlay {
public:
    explicit CountedOverlay(std::shared_ptr<OverlayCount> count) : count_(std::move(count)) {
        ++count_->shown;
        ++count_->open;
    }
    void close() override {
        if (!closed_) --count_->open;
        closed_ = true;
    }

private:
    std::shared_ptr<OverlayCount> count_;
    bool closed_ = false;
};

class NetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        os::Reachability::setTestStatus(os::Reachability::ReachableViaOther);
        os::HttpClient::shared().clearCookies();
        AbstractService::setProgressPresenter([count = overlays] { return std::make_shared<CountedOverlay>(count); });
    }
    void TearDown() override {
        AbstractService::setProgressPresenter({});
        AbstractService::setForcedLogoutHook({});
        AbstractService::setChunkCounter({});
        AbstractService::setTransferEndHook({});
        ServerApi::reset();
        os::Reachability::setTestStatus(std::nullopt);
        os::HttpClient::shared().clearCookies();
        if (server) {
            // What a screen asked for last ends before the server goes: a reply still on its way
            // holds the screen and its client until it comes.
            server->releaseStalls();
            waitFor([] { return AbstractService::requestsInFlight() == 0; }, 5);
            server->stop();
        }
    }

    void startServer() {
        server = std::make_unique<refserver::RefServer>(refserver::Options{QBANK_SAMPLEDATA_DIR});
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
        ServerApi::setApiBaseUrl(server->apiBaseUrl());
        ServerApi::setUpdateBaseUrl(server->updateBaseUrl());
    }

    // Runs the main loop (HTTP completions included) until pred holds, for at most seconds.
    static bool waitFor(const std::function<bool()>& pred, double seconds = 10) {
        return os::RunLoop::main().runUntil(pred, seconds);
    }

    // Until no request of the app's clients is on its way, then the tasks their replies posted.
    // After a tap that would send one, this is also how a test sees that none went out.
    static bool requestsDone(double seconds = 10) {
        bool ok = waitFor([] { return AbstractService::requestsInFlight() == 0; }, seconds);
        ui::testing::pump();
        return ok;
    }

    // Lets the server's held-back (slow) replies go, until no request of the app's clients is on its
    // way (released again meanwhile: a request may reach its hold after a release).
    bool releaseHeldReplies(double seconds = 10) {
        bool ok = waitFor(
            [&] {
                server->releaseStalls();
                return AbstractService::requestsInFlight() == 0;
            },
            seconds);
        ui::testing::pump();
        return ok;
    }

    // The requests the server received whose path ends with suffix.
    std::vector<refserver::Request> requestsTo(const std::string& suffix) const {
        std::vector<refserver::Request> out;
        for (auto& r : server->requests()) {
            auto path = r.target.substr(0, r.target.find('?'));
            if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(r);
        }
        return out;
    }

    // The last call the log holds, once one has come (a call named "none" when none came).
    static const CallLog::Call& nextCall(CallLog& log) {
        EXPECT_TRUE(waitFor([&] { return !log.calls.empty(); }));
        if (log.calls.empty()) log.add("none", false, {});
        return log.calls.back();
    }

    static std::vector<std::string> alertTitles() {
        std::vector<std::string> out;
        for (auto& a : ui::AlertView::visibleAlerts()) out.push_back(a->title());
        return out;
    }

    ui::testing::Environment env;
    std::unique_ptr<refserver::RefServer> server;
    std::shared_ptr<OverlayCount> overlays = std::make_shared<OverlayCount>();
};
