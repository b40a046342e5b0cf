#pragma once
// Answers a GET for a file as media players and resumed downloads need it: streamed from the
// file in pieces (never read whole), the whole file (200), the one byte range asked for (206 with
// Content-Range), or 416 when that range starts past the end. A header-only template over
// cpp-httplib's request and response, so that `os` needs no link to the library.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace os {

// The bytes one Range header asks of a file of size bytes, as httplib parses it: (first, last)
// with -1 where the header gave none ("bytes=500-" is (500, -1), "bytes=-500" is (-1, 500)).
struct ByteSpan {
    std::uint64_t first = 0, last = 0;  // inclusive
};
enum class RangeAnswer { Whole, Part, Unsatisfiable };
inline RangeAnswer resolveRange(std::int64_t first, std::int64_t last, std::uint64_t size, ByteSpan& span) {
    if (first < 0 && last < 0) return RangeAnswer::Whole;
    if (first < 0) {  // the last `last` bytes
        if (last <= 0 || size == 0) return RangeAnswer::Unsatisfiable;
        std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(last), size);
        span = {size - n, size - 1};
        return RangeAnswer::Part;
    }
    if (static_cast<std::uint64_t>(first) >= size || (last >= 0 && last < first)) return RangeAnswer::Unsatisfiable;
    std::uint64_t end = last < 0 ? size - 1 : std::min<std::uint64_t>(static_cast<std::uint64_t>(last), size - 1);
    span = {static_cast<std::uint64_t>(first), end};
    return RangeAnswer::Part;
}

// False when there is no regular file to read (the caller answers 404). Several ranges in one
// request are answered with the whole file, as a server may.
template <class Request, class Response>
bool serveFileRanges(const Request& req, Response& res, const std::filesystem::path& file, const std::string& type) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (ec || !*in) return false;
    res.set_header("Accept-Ranges", "bytes");
    std::optional<ByteSpan> part;
    if (req.ranges.size() == 1) {
        ByteSpan span;
        switch (resolveRange(req.ranges[0].first, req.ranges[0].second, size, span)) {
            case RangeAnswer::Unsatisfiable:
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                return true;
            case RangeAnswer::Part: part = span; break;
            case RangeAnswer::Whole: break;
        }
    }
    // httplib cuts the provider's bytes by the request's ranges itself, as they were sent (a last
    // byte past the end included): they are put as resolved here, or dropped for the whole file.
    auto& ranges = const_cast<Request&>(req).ranges;
    ranges.clear();
    if (part) ranges.emplace_back(static_cast<long long>(part->first), static_cast<long long>(part->last));
    res.set_content_provider(static_cast<size_t>(size), type.c_str(), [in](size_t offset, size_t length, auto& sink) {
        std::string buf(std::min<size_t>(length, 64 * 1024), '\0');
        in->clear();
        in->seekg(static_cast<std::streamoff>(offset));
        in->read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in->gcount() != static_cast<std::streamsize>(buf.size())) return false;
        return sink.write(buf.data(), buf.size());
    });
    return true;
}

}  // namespace os
