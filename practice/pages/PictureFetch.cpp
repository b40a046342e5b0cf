#include "practice/pages/PictureFetch.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "core/session/QBLogHelper.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/HttpClient.h"
#include "platform/ui/Image.h"

namespace pictures {

namespace {
constexpr double kTimeout = 20;
std::atomic<double> gTimeout{kTimeout};
}  // namespace

bool isSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view segment = name.substr(start, end - start);
        // A longer segment is no file name on any file system we run on.
        if (segment == ".." || segment.size() > 255) return false;
        start = end + 1;
    }
    return true;
}

std::string encodedPath(std::string_view name) {
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (start > 0) out += '/';
        out += os::percentEncode(name.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

Fetch fetch(const std::string& url, const std::string& file) {
    auto request = os::HttpRequest::get(url);
    double limit = gTimeout.load();
    request.setTimeout(limit).setTotalTimeout(limit);
    // Reading stops at the bound: a reply that never ends costs no more memory than a picture.
    request.setMaxBodyBytes(os::kMaxPictureBytes);
    os::HttpReply reply = os::HttpClient::shared().perform(std::move(request));
    QBLogHelper::appendSize(reply.bytesSent);
    QBLogHelper::appendSize(reply.bytesReceived);
    // The server answered, with more than a picture can be: this picture is refused, the
    // server is not down.
    if (reply.error == os::HttpError::TooLarge) return Fetch::Refused;
    if (!reply.ok()) return Fetch::TransferFailed;
    if (reply.status < 200 || reply.status >= 300) return Fetch::Refused;
    os::Data bytes(reply.body.begin(), reply.body.end());
    auto image = ui::Image::imageWithData(bytes);
    if (!image || image->format() == ui::Image::Format::Unknown || image->pixelWidth() <= 0) return Fetch::Refused;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return os::writeFileAtomically(file, reply.body) ? Fetch::Stored : Fetch::Refused;
}

double timeout() { return gTimeout.load(); }
void setTimeoutForTesting(double seconds) { gTimeout.store(seconds > 0 ? seconds : kTimeout); }

}  // namespace pictures
