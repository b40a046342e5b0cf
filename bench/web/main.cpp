// The browser renderer with a screen of about 200 views: the time from an input's POST arriving
// to the updated tree leaving the server, the same seen by the page over loopback (both HTTP
// legs), the time the app takes to write one tree, and the size of one update. Prints medians;
// the tree's writing beside its floor, with the ratio, the target and whether it was met.
// Usage: bench_web [--runs 300] [--smoke]
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/Stats.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/TreeWriter.h"
#include "platform/web/UiServer.h"

using Clock = std::chrono::steady_clock;

namespace {

using bench::median;
using bench::percentile;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

size_t countViews(const ui::View& v) {
    size_t n = 1;
    for (auto& s : v.subviews()) n += countViews(*s);
    return n;
}

// A list screen: 34 rows of a row view, a title, a detail, an icon, a switch and a separator, in a
// scroll view.
std::shared_ptr<ui::Switch> buildScreen(ui::View& root) {
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 64, 320, 416});
    scroll->setContentSize({320, 34 * 44});
    root.addSubview(scroll);
    std::shared_ptr<ui::Switch> first;
    auto icon = ui::Image::fromPixels(8, 8, std::vector<std::uint8_t>(256, 128), 2);
    for (int i = 0; i < 34; ++i) {
        auto row = std::make_shared<ui::View>(ui::Rect{0, i * 44.0, 320, 44});
        row->setBackgroundColor(ui::Color::whiteColor());
        auto title = std::make_shared<ui::Label>(ui::Rect{44, 2, 180, 22}, "第 " + std::to_string(i + 1) + " 章 Chapter title");
        auto detail = std::make_shared<ui::Label>(ui::Rect{44, 24, 180, 18}, "12 questions · 正确率 80%");
        detail->setFont(ui::Font::systemFontOfSize(12));
        auto image = std::make_shared<ui::ImageView>(icon);
        image->setFrame({8, 8, 28, 28});
        auto sw = std::make_shared<ui::Switch>(ui::Rect{233, 8, 0, 0});
        if (!first) first = sw;
        auto separator = std::make_shared<ui::View>(ui::Rect{44, 43, 276, 1});
        separator->setBackgroundColor(ui::Color::rgb255(224, 224, 224));
        for (auto& v : {title->sharedSelf(), detail->sharedSelf(), image->sharedSelf(), sw->sharedSelf(), separator})
            row->addSubview(v);
        scroll->addSubview(row);
    }
    auto bar = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{10, 24, 80, 30});
    bar->setTitle("Back");
    root.addSubview(bar);
    return first;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 300;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(10, std::atoi(argv[i + 1]));
    if (bench::smoke(argc, argv)) runs = 10;

    os::RunLoop::main();
    os::TempHome home;
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    auto vc = std::make_shared<ui::ViewController>();
    window->setRootViewController(vc);
    window->makeKeyAndVisible();
    auto target = buildScreen(*vc->view());
    std::printf("screen: %zu views\n", countViews(*window));

    // The app's side alone: writing one tree as JSON, against its floor: serialising the same
    // JSON, held as the JSON library's tree, to text. The floor's tree is the one ours wrote in
    // the run before (parsed outside the timed spans; the switch makes each run's tree differ
    // from the last), and its text must come out the same. Alternating which goes first.
    {
        web::Assets assets;
        web::TreeWriter writer(assets);
        std::vector<double> times, floorTimes;
        std::string last = writer.write(*window).toJson();
        bool same = true;
        for (int i = 0; i < runs; ++i) {
            target->setOn(i % 2 == 0);
            nlohmann::json held = nlohmann::json::parse(last);
            std::string json, floorJson;
            double t = 0, tf = 0;
            auto ours = [&] {
                auto t0 = Clock::now();
                json = writer.write(*window).toJson();
                t = ms(Clock::now() - t0);
            };
            auto floor = [&] {
                auto t0 = Clock::now();
                floorJson = held.dump();
                tf = ms(Clock::now() - t0);
            };
            bench::inTurn(i, ours, floor);
            same = same && floorJson == last && json != last;
            last = std::move(json);
            times.push_back(t);
            floorTimes.push_back(tf);
        }
        const double ratio = median(times) / median(floorTimes);
        std::printf(
            "write one tree:       median %.3f ms, p90 %.3f ms, %zu bytes; floor (serialise the same JSON) "
            "%.3f ms, ratio %.2f (target <= 3: %s; %s)\n",
            median(times), percentile(times, 0.9), last.size(), median(floorTimes), ratio, bench::verdict(ratio, 3),
            bench::loadAverage().c_str());
        if (!same) {
            os::log::error("the floor's text differs from the tree's, or the tree did not change");
            return 1;
        }
    }

    web::UiServerOptions opt;
    opt.printAddress = false;
    web::UiServer server(opt);
    std::string error;
    if (!server.start(&error)) {
        os::log::error(error);
        return 1;
    }

    // The page's stand-in: reads the trees and notes when each acknowledgement arrived.
    std::mutex m;
    std::condition_variable cv;
    long long acked = 0;
    size_t treeBytes = 0;
    // What the page's own requests carry: the cookie, its origin, its tab.
    const std::string cookie = "qbank_token_" + std::to_string(server.port()) + "=" + server.token();
    const httplib::Headers page = {
        {"Cookie", cookie}, {"Origin", "http://127.0.0.1:" + std::to_string(server.port())}, {"Sec-Fetch-Site", "same-origin"}};
    const std::string tab = "bench-tab";
    httplib::Client stream("127.0.0.1", server.port());
    stream.set_read_timeout(60, 0);
    std::thread reader([&] {
        std::string buf;
        auto asked = page;
        asked.emplace("Accept", "text/event-stream");
        stream.Get(("/events?tab=" + tab).c_str(), asked, [&](const char* d, size_t n) {
            buf.append(d, n);
            for (size_t end; (end = buf.find("\n\n")) != std::string::npos; buf.erase(0, end + 2)) {
                std::string block = buf.substr(0, end);
                if (block.rfind("event: tree\n", 0) != 0) continue;
                auto at = block.find("\"ack\":");
                long long ack = at == std::string::npos ? 0 : std::atoll(block.c_str() + at + 6);
                std::lock_guard lock(m);
                acked = std::max(acked, ack);
                treeBytes = block.size() - std::strlen("event: tree\ndata: ");
                cv.notify_all();
            }
            return true;
        });
    });

    std::vector<double> roundTrips, serverSide;
    std::thread driver([&] {
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return treeBytes > 0; });
        }
        httplib::Client post("127.0.0.1", server.port());
        post.set_keep_alive(true);
        post.set_tcp_nodelay(true);
        // A tap on the first row's switch: it flips, and the tree changes every time.
        for (long long seq = 1; seq <= runs; ++seq) {
            std::string body = "{\"tab\":\"" + tab + "\",\"events\":[{\"seq\":" + std::to_string(seq) +
                               ",\"type\":\"tap\",\"x\":270,\"y\":85}]}";
            auto t0 = Clock::now();
            auto r = post.Post("/input", page, body, "application/json");
            if (!r || r->status != 204) {
                os::log::error("the input was refused: " + (r ? std::to_string(r->status) : httplib::to_string(r.error())));
                std::_Exit(1);  // from the driver thread, with the loop still running
            }
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return acked >= seq; });
            roundTrips.push_back(ms(Clock::now() - t0));
            serverSide.push_back(server.stats().lastInputToTreeSeconds * 1000);
        }
        os::RunLoop::main().post([] { os::RunLoop::main().stop(); });
    });
    os::RunLoop::main().run();
    driver.join();
    server.stop();
    stream.stop();
    reader.join();

    std::printf("input to tree out:    median %.3f ms, p90 %.3f ms (server side: POST arrived to tree sent)\n",
                median(serverSide), percentile(serverSide, 0.9));
    std::printf("input POST to tree:   median %.3f ms, p90 %.3f ms (%d runs, loopback, both HTTP legs)\n", median(roundTrips),
                percentile(roundTrips, 0.9), runs);
    std::printf("one update:           %zu bytes\n", treeBytes);
    std::printf("switch ends %s\n", target->isOn() ? "on" : "off");
    return 0;
}
