#pragma once
// The world of the content screens: the screens' test world, online, with the reference server
// as API server and maker's site and the content screens registered.
#include <memory>
#include <string>

#include "core/net/ServerApi.h"
#include "core/session/ScreenRegistry.h"
#include "home/content/ContentScreens.h"
#include "tests/core/session/ScreenFixture.h"

class ContentFixture : public ScreenFixture {
protected:
    // A screen of another subsystem (the home screen below the pushed ones).
    struct StandIn : ui::ViewController {};

    void SetUp() override {
        ScreenFixture::SetUp();
        app->setIsReachable(1);
        registerContentScreens();
        startServer();
        ServerApi::setSiteBaseUrl(server->siteUrl());
        defaults().setObject(os::Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}), "saveAppName");
    }
};
