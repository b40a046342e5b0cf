// The floor of page-latency.mjs's start to the first screen: a bare loopback server of one folder
// (the first screen's markup and styles as one static index.html, with the font files and
// pictures it names), caching off, that prints its address as the app does. It serves with the
// HTTP library the app serves with (cpp-httplib as the system builds it), so both sides' processes
// start alike. Usage: bench_page_floor <folder>
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Pictures are named by content (no extension): their first bytes say what they are.
std::string typeOf(const fs::path& file, const std::string& bytes) {
    if (bytes.rfind("\x89PNG", 0) == 0) return "image/png";
    if (bytes.rfind("\xFF\xD8", 0) == 0) return "image/jpeg";
    if (bytes.rfind("GIF8", 0) == 0) return "image/gif";
    if (file.extension() == ".html") return "text/html; charset=utf-8";
    if (file.extension() == ".ttf" || file.extension() == ".ttc") return "font/ttf";
    return "application/octet-stream";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_page_floor <folder>\n");
        return 2;
    }
    const fs::path root = fs::canonical(argv[1]);
    httplib::Server server;
    // As the app's server: a response's head and body go out without waiting for an ACK, and
    // uncompressed (the library would spend more time on brotli than loopback on the bytes).
    server.set_tcp_nodelay(true);
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        std::string path = req.path == "/" ? "/index.html" : req.path;
        fs::path file = fs::weakly_canonical(root / path.substr(1));
        if (path.find("..") != std::string::npos || file.string().rfind(root.string() + "/", 0) != 0) {
            res.status = 403;
            return;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            res.status = 404;
            return;
        }
        std::stringstream bytes;
        bytes << in.rdbuf();
        res.set_header("Cache-Control", "no-store");
        std::string body = bytes.str();
        const std::string type = typeOf(file, body);
        res.set_content(std::move(body), type);
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 1;
    std::printf("qbank: open http://127.0.0.1:%d/\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
