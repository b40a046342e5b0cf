/*
 * Runs the update screen. viewDidLoad builds the panel and calls starDownloadr, which queues one
 * download for each package file not already on disk. When the queue finishes, or there is nothing
 * to fetch, startWorker runs runUpdate on a detached thread. runUpdate reads folders and the
 * package order on the main thread, installs packages one at a time through operateUpdate until
 * one fails, then raises the batch, clears the cache folders and closes the screen. The download
 * callbacks share totalSize and currentSize and drive the labels; stopDownloads cancels everything
 * and closes the screen.
 */
#include "core/bank/UpdateSoftwareViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include "core/session/QBHelper.h"
#include "core/session/QBLogHelper.h"
#include "core/store/BankUpdater.h"
#include "core/store/DBVersionDAO.h"
#include "platform/os/Bundle.h"
#include "platform/os/Crypto.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace fs = std::filesystem;

// Where one run keeps and puts its files, fixed on the main thread when the worker starts.
struct UpdateSoftwareViewController::Folders {
    std::string value;           // the chosen subject's Value
    os::Value appName;           // the chosen subject
    std::string subjectFolder;   // downloadCache/Update_<value>
    std::string dbImagePacket;   // .../Update_<value>/DBImagePacket
    std::string appFolder;       // downloadCache/iphone
    std::string importFolder;    // downloadCache/<value>
    std::string localDBPath;     // the bank
    std::string destinationDBPath;  // the working copy
    std::string imageZipPath;    // the full bank's picture archive
    // Taken from QBHelper::imageSavePath only when a subject is chosen; empty otherwise, and
    // picture archives then fail to install.
    std::string pictureFolder;
};

// One installation step; info is the step record ("index", "packe_type", "updateItem", ...).
struct UpdateSoftwareViewController::Step {
    // The package's packe_type; operateUpdate picks the installer from it, and runUpdate uses it
    // to choose the download folder and the failure message.
    int type = 0;
    // From packageFileName; nothing when the URL yields no usable name, which leaves downloadPath
    // empty.
    std::optional<std::string> fileName;
    std::string downloadPath;  // empty when the package has no usable file name
    os::Value info;
    bool heldPictures = false;  // a type-8 package whose pictures were installed
};

namespace {

constexpr double kDownloadTimeout = 10;
// Bytes in a mebibyte (1024 × 1024); totalSize is divided by it for the "MB" label.
constexpr double kMB = 1048576;

// Formats one number into a 64-byte buffer; longer output is cut off by snprintf, which the short
// formats used here never reach.
std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// An empty path counts as absent without touching the filesystem; the error_code overload makes
// lookup errors count as absent instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// Returns -1 for any character that is not a hex digit, which percentDecode treats as "no escape
// here".
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns each "%XY" with two hex digits into that byte, e.g. "a%20b" gives "a b"; a '%' without two
// valid hex digits after it is copied unchanged, so "50%" stays "50%".
std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// A function-local static, empty until the test hook sets it; both reads and writes hold
// gDigestMutex, because verifyAppPackage runs on the worker.
std::optional<std::string>& trustedDigestOverride() {
    static std::optional<std::string> digest;
    return digest;
}
std::mutex gDigestMutex;

// A vertical gradient from white to black.
ui::Image::Ptr gradientImage() {
    // Each row gets gray 255 - y*255/63, so row 0 is 255, row 21 is 170 and row 63 is 0; the
    // 1-pixel-wide image is stretched across the panel.
    const int h = 64;
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y) {
        auto w = static_cast<std::uint8_t>(255 - y * 255 / (h - 1));
        px.insert(px.end(), {w, w, w, 255});
    }
    return ui::Image::fromPixels(1, h, std::move(px));
}

// A centered label with a clear background in the system font at the given size, shared by the
// title and the four figures.
std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, double size) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::systemFontOfSize(size));
    label->setBackgroundColor(ui::Color::clearColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

}  // namespace

UpdateSoftwareViewController::UpdateSoftwareViewController() = default;

// Queued downloads are cancelled when the controller goes away; their callbacks hold only weak
// references and would do nothing anyway.
UpdateSoftwareViewController::~UpdateSoftwareViewController() {
    if (networkQueue) networkQueue->cancelAll();
}

void UpdateSoftwareViewController::viewDidLoad() {
    auto root = view();
    root->setFrame(ui::Screen::bounds());
    root->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    root->setIdentifier("updateSoftware");

    contentView = std::make_shared<ui::View>(ui::Rect(20, 130, 280, 210));
    contentView->setCornerRadius(15);
    contentView->setClipsToBounds(true);
    auto gradient = std::make_shared<ui::ImageView>(gradientImage());
    gradient->setFrame(contentView->bounds());
    contentView->addSubview(gradient);
    titleLabel = makeLabel({10, 12, 260, 26}, 18);
    titleLabel->setText("题库更新");
    lblTotalBytes = makeLabel({10, 46, 260, 20}, 14);
    lblCurrentBytes = makeLabel({10, 70, 260, 20}, 14);
    lblDownloadSpeed = makeLabel({10, 94, 260, 20}, 14);
    lblRemainingTime = makeLabel({10, 118, 260, 20}, 14);
    processView = std::make_shared<ui::ProgressView>(ui::Rect(20, 146, 240, 9));
    down_btn = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect(80, 166, 120, 32));
    down_btn->setTitle("停止下载");
    // A weak reference keeps the button, which lives in the controller's own view, from keeping
    // the controller alive; shared_from_this needs the controller to be owned by a shared_ptr, as
    // the registered factory makes it.
    std::weak_ptr<UpdateSoftwareViewController> weak =
        std::static_pointer_cast<UpdateSoftwareViewController>(shared_from_this());
    down_btn->addTarget(weak, ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->cancelClick();
    });
    for (const ui::View::Ptr& v : std::initializer_list<ui::View::Ptr>{
             titleLabel, lblTotalBytes, lblCurrentBytes, lblDownloadSpeed, lblRemainingTime, processView, down_btn})
        contentView->addSubview(v);
    root->addSubview(contentView);

    // A lone application package has only an installation to show.
    size_t n = updateUrlArray.size();
    for (const auto& item : updateUrlArray.items())
        isHaveUpdateLibraryVersion = !(item["packe_type"].intValue() == 4 && n == 1);
    // A single full-bank package (type 6) gets the "bank download" title.
    if (n == 1 && updateUrlArray.at(0)["packe_type"].intValue() == 6) titleLabel->setText("题库下载");
    if (!isHaveUpdateLibraryVersion) {
        lblCurrentBytes->setHidden(true);
        lblDownloadSpeed->setHidden(true);
        lblRemainingTime->setHidden(true);
        titleLabel->setText("正在安装，请稍等");
        lblTotalBytes->setText("已完成：  ");
        down_btn->setTitle("停止安装");
    }
    // Status 4 leaves the stop button disabled for the whole run.
    if (status == 4) down_btn->setEnabled(false);

    // Both lists are emptied before starDownloadr refills them, so loading the view again does not
    // add to the earlier ones.
    packeTypeArr.clear();
    downloadRequestArr.clear();
    starDownloadr();
}

std::optional<std::string> UpdateSoftwareViewController::packageFileName(const os::Value& item,
                                                                         const std::string& value) {
    std::string url = item["packege_url"].stringValue();
    url = url.substr(0, url.find_first_of("?#"));
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    auto path = url.find('/', scheme + 3);
    if (path == std::string::npos) return std::nullopt;
    std::string p = url.substr(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::string name = percentDecode(p.substr(p.rfind('/') + 1));
    // The three-character std::string is needed so the NUL byte is among the characters searched
    // for; a plain literal would end at it.
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return std::nullopt;
    if (name == value + ".db" || name == "ImgDir_" + value + ".zip" || name == "DBImagePacket") return std::nullopt;
    // ".temp" names are reserved for partial downloads, so a package can never take one.
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".temp") == 0) return std::nullopt;
    return name;
}

void UpdateSoftwareViewController::starDownloadr() {
    if (networkQueue) networkQueue->cancelAll();
    // At most four downloads run at once, all through the shared HttpClient.
    networkQueue = std::make_unique<os::HttpQueue>(4, os::HttpClient::shared());
    // One failed download cancels the rest; requestFailed then closes the screen.
    networkQueue->setCancelAllOnFailure(true);
    std::weak_ptr<UpdateSoftwareViewController> weak =
        std::static_pointer_cast<UpdateSoftwareViewController>(shared_from_this());
    networkQueue->setOnFinished([weak] {
        if (auto self = weak.lock()) self->queueFinished();
    });
    for (const auto& item : updateUrlArray.items()) setDownloadRequests(item);
    // Every package adds its type to packeTypeArr, but only a real download adds to
    // downloadRequestArr, so this returns only when something was queued.
    if (!packeTypeArr.empty() && !downloadRequestArr.empty()) return;  // the queue runs what was added

    // Nothing to download.
    titleLabel->setText("下载完毕");
    down_btn->setUserInteractionEnabled(false);
    lblTotalBytes->setText("已完成：100%");
    processView->setProgress(1.0);
    // With nothing queued, the worker installs whatever package files are already on disk.
    startWorker();
}

void UpdateSoftwareViewController::setDownloadRequests(const os::Value& item) {
    // The type is recorded before any early return, so queueFinished sees every package's type,
    // including ones with no download.
    int type = static_cast<int>(item["packe_type"].intValue());
    packeTypeArr.push_back(std::to_string(type));
    // Reset so downloadRequest names only a request added by this call; stopDownloads cancels
    // whatever it holds.
    downloadRequest = {};
    std::string value = QBHelper::getSubjectEName();
    std::optional<std::string> folder =
        type == 4 ? std::optional<std::string>(QBHelper::downloadSoftware()) : QBHelper::downloadCacheDirectoryUpdate();
    auto name = packageFileName(item, value);
    if (!folder || !name) return;  // nothing to download; installing it finds no file
    std::string path = *folder + "/" + *name;
    // A complete file from an earlier run is reused, so a stopped run resumes with only the
    // missing packages.
    if (exists(path)) return;  // downloaded before
    // Two packages whose URLs give the same path share one download.
    for (const auto& requested : requestedPaths_)
        if (requested == path) return;  // another package of this list brings the same file
    requestedPaths_.push_back(path);

    auto request = os::HttpRequest::download(item["packege_url"].stringValue(), path);
    request.setTimeout(kDownloadTimeout);
    std::weak_ptr<UpdateSoftwareViewController> weak =
        std::static_pointer_cast<UpdateSoftwareViewController>(shared_from_this());
    request.onStarted = [weak] {
        if (auto self = weak.lock()) self->requestStarted();
    };
    request.onResponse = [weak](const os::HttpReply& head) {
        if (auto self = weak.lock()) self->didReceiveResponseHeaders(head);
    };
    request.onChunk = [weak](os::HttpDirection direction, std::uint64_t bytes) {
        if (direction != os::HttpDirection::Received) return;
        if (auto self = weak.lock()) self->didReceiveBytes(bytes);
    };
    downloadRequest = networkQueue->add(std::move(request), [weak](const os::HttpReply& reply) {
        // The log is flushed before the weak reference is checked, so the byte counts are written
        // even after the screen is gone.
        QBLogHelper::flush();  // the download's byte counts
        auto self = weak.lock();
        if (!self) return;
        if (reply.ok())
            self->requestFinished(reply);
        else
            self->requestFailed(reply);
    });
    downloadRequestArr.push_back(downloadRequest);
}

// Cleared at each start; operateUpdate sets it again after each install.
void UpdateSoftwareViewController::requestStarted() { upgradeDBSuccess = false; }

void UpdateSoftwareViewController::didReceiveResponseHeaders(const os::HttpReply& head) {
    double size = 0;
    // The total is taken after the slash: "bytes 100-199/5000" gives 5000. Otherwise
    // Content-Length is used; a missing or non-numeric header adds 0.
    if (auto range = head.header("Content-Range")) {
        auto slash = range->rfind('/');
        if (slash != std::string::npos) size = std::atof(range->c_str() + slash + 1);
    } else if (auto length = head.header("Content-Length")) {
        size = std::atof(length->c_str());
    }
    // Sizes add up over all downloads in the queue, so the label shows the size of the whole
    // batch.
    totalSize += static_cast<float>(size);
    if (isHaveUpdateLibraryVersion) lblTotalBytes->setText(format("总共  %.2f MB", totalSize / kMB));
}

void UpdateSoftwareViewController::didReceiveBytes(std::uint64_t bytes) {
    currentSize += bytes;
    // With totalSize at 10 MiB and currentSize at 4 MiB, progress is 0.4, shown as "40.00%";
    // before any size is known it stays 0.
    double progress = totalSize > 0 ? static_cast<double>(currentSize) / totalSize : 0;
    processView->setProgress(progress);
    if (isHaveUpdateLibraryVersion)
        lblCurrentBytes->setText(format("已下载  %.2f%%", progress * 100));
    else
        lblTotalBytes->setText(format("已完成  %.2f%%", progress * 100));
    QBLogHelper::appendSize(bytes);
    // Bandwidth is in bytes per second. At 524288, k is 512 and the label reads "512KB/S"; with 6
    // MiB left, r is 0.2 minutes, shown as "12秒".
    double b = os::HttpClient::shared().averageBandwidth();
    if (b != 0) {
        double k = b / 1024;
        lblDownloadSpeed->setText(k < 1024 ? format("速度  %.0fKB/S", k) : format("速度  %.0fMB/S", k / 1024));
        double r = (totalSize - static_cast<double>(currentSize)) / b / 60;
        lblRemainingTime->setText(r < 1 ? format("剩余  %.0f秒", r * 60) : format("剩余  %.0f分钟", r));
    }
}

// A finished file needs nothing here; installation waits for the whole queue.
void UpdateSoftwareViewController::requestFinished(const os::HttpReply&) {}

void UpdateSoftwareViewController::requestFailed(const os::HttpReply& reply) {
    os::log::warning("update download failed: " + reply.errorText);
    stopDownloads();
}

void UpdateSoftwareViewController::cancelClick() { stopDownloads(); }

void UpdateSoftwareViewController::stopDownloads() {
    // The opener is told through stopBlock before the queue is cancelled and the screen is
    // removed; the worker is not started on this path.
    downloadRequest.cancel();
    if (stopBlock) stopBlock();
    if (networkQueue) networkQueue->cancelAll();
    closeScreen();
}

void UpdateSoftwareViewController::queueFinished() {
    // The title says the app will exit when any package in the list was an application package,
    // even one with no download.
    bool app = std::find(packeTypeArr.begin(), packeTypeArr.end(), "4") != packeTypeArr.end();
    titleLabel->setText(app ? "正在安装，即将退出..." : "下载完毕，正在更新...");
    startWorker();
}

// The worker has no stop check, so the button stops taking touches once installation begins.
void UpdateSoftwareViewController::updateUI() {
    down_btn->setUserInteractionEnabled(false);
    down_btn->setSelected(false);
}

void UpdateSoftwareViewController::closeScreen() {
    if (isViewLoaded()) view()->removeFromSuperview();
}

void UpdateSoftwareViewController::startWorker() {
    // The detached task holds a strong reference, so the controller lives until runUpdate returns,
    // even after closeScreen; the last reference is then handed to the main thread.
    auto self = std::static_pointer_cast<UpdateSoftwareViewController>(shared_from_this());
    os::dispatch::detach([self]() mutable {
        self->runUpdate();
        // The screen goes on the main thread, where its views live.
        os::dispatch::mainAsync([self = std::move(self)] {});
    });
}

// The pointer refers into list, which outlives this call. With types [4, 1, 4, 6] the result is
// [1, 6, 4]: only the last application package is kept, and it goes last.
os::Value UpdateSoftwareViewController::arraySequence(const os::Value& list) {
    os::Value ordered = os::Value::array();
    const os::Value* app = nullptr;
    for (const auto& item : list.items()) {
        if (item["packe_type"].intValue() == 4)
            app = &item;
        else
            ordered.push_back(item);
    }
    if (app) ordered.push_back(*app);
    return ordered;
}

void UpdateSoftwareViewController::runUpdate() {
    Folders folders;
    os::Value packages;
    // Folders, the subject and the package list are read on the main thread and then held fixed
    // for the run.
    os::dispatch::syncOnMain([&] {
        updateUI();
        packages = arraySequence(updateUrlArray);
        folders.appName = QBHelper::getQBAppName();
        folders.value = QBHelper::getSubjectEName();
        folders.subjectFolder = QBHelper::downloadCacheDirectoryUpdate().value_or("");
        // With no update cache, every subject path built from it stays unrooted and dbImagePacket
        // stays empty.
        folders.dbImagePacket = folders.subjectFolder.empty() ? "" : folders.subjectFolder + "/DBImagePacket";
        folders.appFolder = QBHelper::downloadSoftware();
        folders.importFolder = QBHelper::downloadCacheDirectory().value_or("");
        // With no chosen subject, the bank paths stay empty; the bank installers check localDBPath
        // and fail.
        if (!folders.value.empty()) {
            folders.localDBPath = QBHelper::dbSavePath() + "/" + folders.value + ".db";
            folders.destinationDBPath = folders.subjectFolder + "/" + folders.value + ".db";
            folders.imageZipPath = folders.subjectFolder + "/ImgDir_" + folders.value + ".zip";
            folders.pictureFolder = QBHelper::imageSavePath().value_or("");
        }
    });

    bool allInstalled = true;
    std::optional<Step> lastInstalled;
    std::string failure;
    for (size_t i = 0; i < packages.size(); ++i) {
        const os::Value& item = packages.at(i);
        Step step;
        step.type = static_cast<int>(item["packe_type"].intValue());
        step.fileName = packageFileName(item, folders.value);
        std::string folder = step.type == 4 ? folders.appFolder : folders.subjectFolder;
        // An empty downloadPath makes exists() false, so types 1, 3, 4, 6 and 8 fail, while other
        // types still count as installed.
        if (step.fileName && !folder.empty()) step.downloadPath = folder + "/" + *step.fileName;
        // This record is what DBVersionDAO::updateMaxBatchid receives when this step raises the
        // batch.
        step.info = os::Value::object({{"index", std::to_string(i)},
                                       {"packe_type", std::to_string(step.type)},
                                       {"updateItem", item},
                                       {"packege_url", item["packege_url"]},
                                       {"fileName", step.fileName.value_or("")},
                                       {"downloadPath", step.downloadPath},
                                       {"destinationDBPath", folders.destinationDBPath},
                                       {"localDBPath", folders.localDBPath},
                                       {"appName", folders.appName},
                                       {"imageZipPath", folders.imageZipPath}});
        // Type 4 gets no message here because updateSoftware shows its own alert.
        if (!operateUpdate(step, folders)) {
            allInstalled = false;
            if (step.type == 6)
                failure = "题库解压失败";
            else if (step.type != 4)
                failure = "更新失败";
            break;
        }
        // Every installed step replaces the last one, whatever its type.
        lastInstalled = step;
    }

    // The batch follows the last package installed, when it is one that carries the bank forward.
    const Step* raise = nullptr;
    if (lastInstalled) {
        int t = lastInstalled->type;
        // Only the last installed step counts: after [1, 3] the type-3 step raises the batch,
        // after [1, 5] none does. A type-8 step counts only when it installed pictures.
        if (t == 1 || t == 3 || t == 6 || (t == 8 && lastInstalled->heldPictures)) raise = &*lastInstalled;
    }
    os::dispatch::syncOnMain([&] {
        // The cache folders are cleared after failures as well as after success.
        removeCacheDirectory(folders, raise);
        if (!failure.empty()) QBHelper::createAlert("提示", failure, "确定");
        if (!allInstalled) closeScreen();
    });
    // The callback runs on the worker thread, after the alert and before the final close.
    if (completeBlock) completeBlock(allInstalled);
    os::dispatch::syncOnMain([&] { closeScreen(); });
}

// Types outside the switch count as installed. upgradeDBSuccess ends up as the result of the last
// step tried.
bool UpdateSoftwareViewController::operateUpdate(Step& step, const Folders& folders) {
    // A leftover ".temp" is never taken for a package: only a complete download is installed.
    bool ok = true;
    switch (step.type) {
        case 1: ok = operateDBUpPacket(step, folders); break;
        case 3: ok = operateDBImagePacket(step, folders); break;
        case 6: ok = operateDBNewPacket(step, folders); break;
        case 8: ok = operateUpdateDBImagePacket(step, folders); break;
        case 4: ok = updateSoftware(step); break;
        default: break;  // downloaded and left as it is
    }
    upgradeDBSuccess = ok;
    return ok;
}

// The downloaded patch, the working-copy path and the bank path go to BankUpdater::applyPatch.
bool UpdateSoftwareViewController::operateDBUpPacket(const Step& step, const Folders& folders) {
    if (!exists(step.downloadPath) || folders.localDBPath.empty()) return false;
    return BankUpdater::applyPatch(step.downloadPath, folders.destinationDBPath, folders.localDBPath);
}

// The archive is unzipped straight into the picture folder.
bool UpdateSoftwareViewController::operateDBImagePacket(const Step& step, const Folders& folders) {
    if (!exists(step.downloadPath) || folders.pictureFolder.empty()) return false;
    return QBHelper::unZip(step.downloadPath, folders.pictureFolder);
}

bool UpdateSoftwareViewController::operateDBNewPacket(const Step& step, const Folders& folders) {
    if (!exists(step.downloadPath) || folders.localDBPath.empty()) return false;
    // What an earlier package of the run left under these names must not pass for this bank.
    std::error_code ec;
    fs::remove(folders.destinationDBPath, ec);
    fs::remove(folders.imageZipPath, ec);
    // The archive must hold "<value>.db", and may hold "ImgDir_<value>.zip", at its top level,
    // since both are looked for directly in the subject folder.
    if (!QBHelper::unZip(step.downloadPath, folders.subjectFolder)) return false;
    if (!exists(folders.destinationDBPath)) return false;
    if (!BankUpdater::replaceBank(folders.destinationDBPath, folders.localDBPath)) return false;
    // If unzipping the pictures fails, the step fails although the bank has already been replaced.
    if (exists(folders.imageZipPath)) return QBHelper::unZip(folders.imageZipPath, folders.pictureFolder);
    return true;
}

bool UpdateSoftwareViewController::operateUpdateDBImagePacket(Step& step, const Folders& folders) {
    if (!exists(step.downloadPath) || folders.localDBPath.empty()) return false;
    // A fresh folder: files of an earlier package must not be taken for this one's.
    std::error_code ec;
    fs::remove_all(folders.dbImagePacket, ec);
    if (!QBHelper::unZip(step.downloadPath, folders.dbImagePacket)) return false;
    std::vector<std::string> names;
    // If the folder cannot be read, the loop sees no entries, and the missing patch fails the
    // step.
    for (const auto& entry : fs::directory_iterator(folders.dbImagePacket, ec))
        names.push_back(entry.path().filename().string());
    // The names are sorted, so when several match, the last in order wins: "a.db" and "b.db" give
    // "b.db". Any name containing ".db" or ".zip" matches.
    std::sort(names.begin(), names.end());
    std::string patch, pictures;
    for (const auto& name : names) {
        if (name.find(".db") != std::string::npos) patch = folders.dbImagePacket + "/" + name;
        if (name.find(".zip") != std::string::npos) pictures = folders.dbImagePacket + "/" + name;
    }
    if (patch.empty()) return false;
    if (!BankUpdater::applyPatch(patch, folders.destinationDBPath, folders.localDBPath)) return false;
    // A package without pictures installs with heldPictures false, so it does not raise the batch.
    if (pictures.empty() || !exists(pictures)) return true;
    step.heldPictures = QBHelper::unZip(pictures, folders.pictureFolder);
    return step.heldPictures;
}

void UpdateSoftwareViewController::setTrustedAppPackageDigestForTesting(std::optional<std::string> sha256Hex) {
    std::lock_guard lock(gDigestMutex);
    trustedDigestOverride() = std::move(sha256Hex);
}

bool UpdateSoftwareViewController::verifyAppPackage(const std::string& path) {
    std::string trusted;
    {
        std::lock_guard lock(gDigestMutex);
        // The test override, once set, takes precedence over the bundle value.
        trusted = trustedDigestOverride() ? *trustedDigestOverride()
                                          : os::Bundle::infoValue("QBAppPackageSHA256").stringValue();
    }
    // Lowercased so it compares equal with the hex string from os::Crypto::sha256Hex.
    std::transform(trusted.begin(), trusted.end(), trusted.begin(), [](unsigned char c) { return std::tolower(c); });
    // A SHA-256 digest is 64 hex characters; an empty or otherwise sized value rejects every
    // package.
    if (trusted.size() != 64) return false;  // nothing trusted, nothing installed
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    // The whole file is read into memory and hashed in one piece.
    bytes << in.rdbuf();
    return os::Crypto::sha256Hex(bytes.str()) == trusted;
}

// The file is deleted and the step fails on both paths. Because arraySequence puts the application
// package last, every other package has already been tried. Each alert waits on the main thread.
bool UpdateSoftwareViewController::updateSoftware(const Step& step) {
    if (!exists(step.downloadPath)) return false;  // passed over without a message
    std::error_code ec;
    if (!verifyAppPackage(step.downloadPath)) {
        fs::remove(step.downloadPath, ec);
        os::dispatch::syncOnMain([] { QBHelper::createAlert("提示", "安装失败", "确定"); });
        return false;
    }
    // This platform has no installer for application packages (the installer's "not available").
    fs::remove(step.downloadPath, ec);
    os::dispatch::syncOnMain(
        [] { QBHelper::createAlert("提示", "安装失败：本平台不支持安装应用程序包", "确定"); });
    return false;
}

// The batch is raised from the step's info record before the folders go. Removing the subject
// folder deletes its downloaded packages and the working copy; the software folder is left alone.
void UpdateSoftwareViewController::removeCacheDirectory(const Folders& folders, const Step* installed) {
    if (installed) DBVersionDAO().updateMaxBatchid(installed->info);
    if (!folders.importFolder.empty()) QBHelper::removeFile(folders.importFolder);
    if (!folders.subjectFolder.empty()) QBHelper::removeFile(folders.subjectFolder);
}
