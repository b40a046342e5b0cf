// A photo chosen in the page: POST /pick/<chooser> of a 12-Mpx JPEG over loopback until the
// picker shows it under the crop frame (checks, decode, upright turn, preview), against its floor
// in the same run: the least work that gives the same preview, the same bytes posted over
// loopback to a server that drops them plus a bare libjpeg decode at the scale the preview is
// decoded at (the picker decodes every block of the file but turns only its coarser frequencies
// into pixels, as many as the preview needs). Beside it, a full-size decode of the file. Prints
// the medians, the ratio, the target and whether it was met.
// Usage: bench_web_pick [--runs 7] [--smoke]
#include <httplib.h>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/Stats.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/UiServer.h"

using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A photo-like JPEG of w by h pixels.
std::string photo(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
            p[1] = static_cast<std::uint8_t>((x ^ y) % 256);
            p[2] = static_cast<std::uint8_t>((y * 5) % 256);
            p[3] = 255;
        }
    auto jpeg = ui::Image::fromPixels(w, h, std::move(rgba))->jpegData(0.85);
    return std::string(jpeg->begin(), jpeg->end());
}

// The floor: libjpeg decoding the file to RGB, nothing else (at eighths of its size, when given).
double bareDecode(const std::string& file, int eighths = 8) {
    auto start = Clock::now();
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = static_cast<unsigned int>(eighths);
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    std::vector<unsigned char> row(static_cast<size_t>(cinfo.output_width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* rows[] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return ms(Clock::now() - start);
}

// The file posted as the browser sends it: straight from its bytes, not copied into a fresh
// request buffer first (on a thread of its own that copy alone faults in 3 MB of new pages).
// Both posts go this way.
httplib::Result postFile(int port, const std::string& path, const httplib::Headers& headers, const std::string& file) {
    httplib::Client c("127.0.0.1", port);
    return c.Post(
        path.c_str(), headers, file.size(),
        [&file](size_t offset, size_t length, httplib::DataSink& sink) { return sink.write(file.data() + offset, length); },
        "image/jpeg");
}

// The upload alone: the file posted to a bare server that answers 204 at once.
double bareUpload(int port, const std::string& file) {
    auto start = Clock::now();
    auto r = postFile(port, "/sink", {}, file);
    if (!r || r->status != 204) return -1;
    return ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    // The smoke run: one round on a 1.1-Mpx photo, which the preview still scales down.
    const bool smoke = bench::smoke(argc, argv);
    if (smoke) runs = 1;
    const int width = smoke ? 1200 : 4000, height = width * 3 / 4;
    constexpr double kTarget = 2;
    os::RunLoop::main();
    os::TempHome home;

    web::UiServer server;
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto window = std::make_shared<ui::Window>();
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    // The page's event stream, so that this tab is the current one.
    const std::string cookie = "qbank_token_" + std::to_string(server.port()) + "=" + server.token();
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    std::thread stream([&] {
        httplib::Client c("127.0.0.1", server.port());
        c.set_read_timeout(3600, 0);
        c.Get("/events?tab=bench-tab",
              {{"Cookie", cookie}, {"Origin", origin}, {"Accept", "text/event-stream"}, {"Sec-Fetch-Site", "same-origin"}},
              [&](const char*, size_t) { return server.port() > 0; });
    });
    os::RunLoop::main().runUntil([&] { return server.hasPage(); }, 10);

    // One thread, as the UI server's connections come to its one idle thread in turn: a fresh
    // thread per post would time its first-touch page faults rather than the upload.
    httplib::Server sink;
    sink.new_task_queue = [] { return new httplib::ThreadPool(1); };
    sink.Post("/sink", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    const int sinkPort = sink.bind_to_any_port("127.0.0.1");
    std::thread sinkThread([&] { sink.listen_after_bind(); });

    const std::string file = photo(width, height);
    // The preview's scale: the most eighths that keep the long side within the preview's side.
    int eighths = 8;
    while (eighths > 1 && (width * eighths + 7) / 8 > ui::ImagePickerController::kPreviewSide) --eighths;
    std::vector<double> pick, full, upload, scaled, floor;
    bool taken = true;
    // The floor's two parts and, beside them, the full-size decode.
    auto measureFloor = [&] {
        upload.push_back(bareUpload(sinkPort, file));
        scaled.push_back(bareDecode(file, eighths));
        floor.push_back(upload.back() + scaled.back());
        full.push_back(bareDecode(file));
    };
    for (int run = 0; run < runs; ++run) {
        if (run % 2) measureFloor();  // each side goes first in every other round
        auto picker = std::make_shared<ui::ImagePickerController>();
        picker->setAllowsEditing(true);
        root->presentViewController(picker, false);
        os::RunLoop::main().runUntil(
            [&] {
                return picker->chooserButton() &&
                       ui::ImagePickerController::isWaitingForFile(picker->chooserButton()->viewId());
            },
            5);
        const std::string path = "/pick/" + std::to_string(picker->chooserButton()->viewId()) + "?tab=bench-tab";
        auto start = Clock::now();
        int status = 0;
        std::thread post([&] {
            auto r = postFile(server.port(), path, {{"Cookie", cookie}, {"Origin", origin}, {"Sec-Fetch-Site", "same-origin"}},
                              file);
            status = r ? r->status : -1;
            if (r && r->status != 204) std::fprintf(stderr, "%s", r->body.c_str());
        });
        os::RunLoop::main().runUntil([&] { return picker->isEditing() && !picker->isBusy(); }, 60);
        pick.push_back(ms(Clock::now() - start));
        post.join();
        if (status != 204 || !picker->isEditing()) {
            std::fprintf(stderr, "the pick was not taken (status %d)\n", status);
            taken = false;
            break;
        }
        picker->cancelPicking();
        os::RunLoop::main().runUntil([&] { return !root->presentedViewController(); }, 5);
        if (run % 2 == 0) measureFloor();
    }
    server.stop();
    stream.join();
    sink.stop();
    sinkThread.join();
    if (!taken || std::count(upload.begin(), upload.end(), -1.0)) return 1;
    const double p = bench::median(pick), f = bench::median(floor);
    const double ratio = bench::median(bench::ratios(pick, floor));
    std::printf("pick of a %d KB %.1f-Mpx JPEG until the crop view (%zu rounds, %s): %s ms\n",
                static_cast<int>(file.size() / 1024), width * height / 1e6, pick.size(), bench::loadAverage().c_str(),
                bench::spread(pick, 1, 1).c_str());
    std::printf(
        "floor, the same bytes posted to a bare loopback server and a bare decode at the preview's %d/8 scale: "
        "%s ms (upload %.1f, decode %.1f)\n",
        eighths, bench::spread(floor, 1, 1).c_str(), bench::median(upload), bench::median(scaled));
    std::printf("beside it, a bare full-size decode: %.1f ms\n", bench::median(full));
    std::printf("pick %.1f ms against the floor's %.1f ms: ratio %.2f (median of each round's; target <= %.1f: %s)\n", p, f,
                ratio, kTarget, bench::verdict(ratio, kTarget));
    return 0;
}
