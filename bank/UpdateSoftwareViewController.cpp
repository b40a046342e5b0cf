#include "bank/UpdateSoftwareViewController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/net/ServerApi.h"
#include "core/session/QBHelper.h"
#include "core/session/QBLogHelper.h"
#include "core/session/ScreenKit.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Log.h"
#include "platform/os/Zip.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kMB = 1048576;
double gStallTimeout = 10;  // seconds without a byte

// The longest package downloaded. The largest real one, a full bank with its picture archive,
// is tens of MB; a gigabyte leaves room for any bank while an update centre that sends without
// end is stopped before it fills the disk.
constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{1} << 30;
// What a download leaves free on the home's disk: the margin the unpacking keeps too.
const std::uint64_t kKeepFreeBytes = os::ZipLimits{}.keepFree;

const char* const kFailed = "下载失败，请检查网络连接";
const char* const kTooLarge = "更新包过大，已拒绝下载";
const char* const kNoSpace = "磁盘剩余空间不足，请清理后重试";
const char* const kElsewhere = "更新包不在更新中心的服务器上，已拒绝下载";
const char* const kBadName = "更新包的文件名不可用，已拒绝下载";

std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// An installer for the subject chosen now, its download folders made.
std::unique_ptr<PackageInstaller> installerForChosenSubject() {
    Subject subject = SubjectHolder::current();
    if (subject.chosen()) QBHelper::createDirectory(subject.downloadFolder);
    return std::make_unique<PackageInstaller>(std::move(subject), QBHelper::downloadSoftware());
}

// A vertical gradient from white to black.
ui::Image::Ptr gradientImage() {
    const int h = 64;
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y) {
        auto w = static_cast<std::uint8_t>(255 - y * 255 / (h - 1));
        px.insert(px.end(), {w, w, w, 255});
    }
    return ui::Image::fromPixels(1, h, std::move(px));
}

std::shared_ptr<ui::Label> addLabel(ui::View& parent, ui::Rect frame, double size) {
    auto label = parent.add<ui::Label>(frame);
    label->setFont(ui::Font::systemFontOfSize(size));
    label->setBackgroundColor(ui::Color::clearColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

}  // namespace

UpdateSoftwareViewController::UpdateSoftwareViewController() = default;

UpdateSoftwareViewController::~UpdateSoftwareViewController() {
    if (networkQueue_) networkQueue_->cancelAll();
}

void UpdateSoftwareViewController::viewDidLoad() {
    auto root = view();
    root->setFrame(ui::Screen::bounds());
    root->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    root->setIdentifier(kIdentifier);

    // The box stands in the middle of the screen, a little above it.
    const ui::Size screen = root->bounds().size;
    contentView_ = root->add<ui::View>(ui::Rect(ui::centredX(screen.width, 280), (screen.height - 210) / 2 - 5, 280, 210));
    contentView_->setCornerRadius(15);
    contentView_->setClipsToBounds(true);
    auto gradient = contentView_->add<ui::ImageView>(gradientImage());
    gradient->setFrame(contentView_->bounds());
    titleLabel_ = addLabel(*contentView_, {10, 12, 260, 26}, 18);
    titleLabel_->setText("题库更新");
    lblTotalBytes_ = addLabel(*contentView_, {10, 46, 260, 20}, 14);
    lblCurrentBytes_ = addLabel(*contentView_, {10, 70, 260, 20}, 14);
    lblDownloadSpeed_ = addLabel(*contentView_, {10, 94, 260, 20}, 14);
    lblRemainingTime_ = addLabel(*contentView_, {10, 118, 260, 20}, 14);
    processView_ = contentView_->add<ui::ProgressView>(ui::Rect(20, 146, 240, 9));
    down_btn_ = contentView_->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect(80, 166, 120, 32));
    down_btn_->setTitle("停止下载");
    auto weak = weakSelf<UpdateSoftwareViewController>();
    down_btn_->addTarget(weak, ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->cancelClick();
    });

    // A lone application package has only an installation to show.
    size_t n = setup_.updateUrlArray.size();
    for (const auto& item : setup_.updateUrlArray.items())
        isHaveUpdateLibraryVersion_ = !(item["packe_type"].intValue() == 4 && n == 1);
    // A list led by a full bank brings the whole bank (with the patches after it, on a first
    // download).
    if (n >= 1 && setup_.updateUrlArray.at(0)["packe_type"].intValue() == 6) titleLabel_->setText("题库下载");
    if (!isHaveUpdateLibraryVersion_) {
        lblCurrentBytes_->setHidden(true);
        lblDownloadSpeed_->setHidden(true);
        lblRemainingTime_->setHidden(true);
        titleLabel_->setText("正在安装，请稍等");
        lblTotalBytes_->setText("已完成：  ");
        down_btn_->setTitle("停止安装");
    }
    if (setup_.status == 4) down_btn_->setEnabled(false);

    starDownloadr();
}

void UpdateSoftwareViewController::starDownloadr() {
    if (auto why = refusal()) {
        kit::alert("提示", *why, {"确定"});
        if (setup_.stopBlock) setup_.stopBlock();
        // The view is still being put on the window: it goes once it is there.
        os::dispatch::mainAsync([self = this->self<UpdateSoftwareViewController>()] { self->closeScreen(); });
        return;
    }
    installer_ = installerForChosenSubject();
    if (networkQueue_) networkQueue_->cancelAll();
    // A package is no API call: it goes without the session's cookies, which a host that shares
    // the API server's name would otherwise be sent.
    if (!packageClient_) packageClient_ = std::make_unique<os::HttpClient>();
    networkQueue_ = std::make_unique<os::HttpQueue>(4, *packageClient_);
    packeTypeArr_.clear();
    downloadRequestArr_.clear();
    requestedPaths_.clear();
    fileProgress_.clear();
    totalSize_ = 0;
    currentSize_ = 0;
    networkQueue_->setCancelAllOnFailure(true);
    auto weak = weakSelf<UpdateSoftwareViewController>();
    networkQueue_->setOnFinished([weak] {
        if (auto self = weak.lock()) self->queueFinished();
    });
    for (const auto& item : setup_.updateUrlArray.items()) setDownloadRequests(item);
    if (!packeTypeArr_.empty() && !downloadRequestArr_.empty()) return;  // the queue runs what was added

    // Nothing to download.
    titleLabel_->setText("下载完毕");
    down_btn_->setUserInteractionEnabled(false);
    lblTotalBytes_->setText("已完成：100%");
    processView_->setProgress(1.0);
    startWorker();
}

std::optional<std::string> UpdateSoftwareViewController::refusal() const {
    const std::string centre = ServerApi::updateBaseUrl();
    for (const auto& item : setup_.updateUrlArray.items()) {
        if (!PackageInstaller::isOnServerOf(item["packege_url"].stringValue(), centre)) return kElsewhere;
        if (!PackageInstaller::packageFileName(item, SubjectHolder::current().value)) return kBadName;
    }
    return std::nullopt;
}

void UpdateSoftwareViewController::setDownloadRequests(const os::Value& item) {
    int type = static_cast<int>(item["packe_type"].intValue());
    packeTypeArr_.push_back(std::to_string(type));
    downloadRequest_ = {};
    auto file = installer_->packagePath(item);
    if (!file) return;  // nothing to download; installing it finds no file
    const std::string& path = *file;
    if (exists(path)) return;  // downloaded before
    for (const auto& requested : requestedPaths_)
        if (requested == path) return;  // another package of this list brings the same file
    requestedPaths_.push_back(path);

    auto request = os::HttpRequest::download(item["packege_url"].stringValue(), path);
    request.setTimeout(gStallTimeout);
    // A big package on a slow line takes long: it runs while bytes move, up to its cap.
    request.setTotalTimeout(os::kNoLimit);
    request.setMaxBodyBytes(kMaxPackageBytes);
    request.setKeepFreeBytes(kKeepFreeBytes);
    request.followRedirects = false;  // a redirect could lead off the update centre
    const size_t index = downloadRequestArr_.size();
    fileProgress_.emplace_back();
    auto weak = weakSelf<UpdateSoftwareViewController>();
    request.onStarted = [weak] {
        if (auto self = weak.lock()) self->requestStarted();
    };
    request.onResponse = [weak, index](const os::HttpReply& head) {
        if (auto self = weak.lock()) self->didReceiveResponseHeaders(index, head);
    };
    request.onChunk = [weak](os::HttpDirection direction, std::uint64_t bytes) {
        if (direction != os::HttpDirection::Received) return;
        if (auto self = weak.lock()) self->didReceiveBytes(bytes);
    };
    request.onProgress = [weak, index](std::uint64_t received, std::uint64_t total) {
        if (auto self = weak.lock()) self->didReceiveProgress(index, received, total);
    };
    downloadRequest_ = networkQueue_->add(std::move(request), [weak](const os::HttpReply& reply) {
        QBLogHelper::flush();  // the download's byte counts
        auto self = weak.lock();
        if (!self) return;
        if (reply.ok())
            self->requestFinished(reply);
        else
            self->requestFailed(reply);
    });
    downloadRequestArr_.push_back(downloadRequest_);
}

void UpdateSoftwareViewController::requestStarted() { upgradeDBSuccess_ = false; }

void UpdateSoftwareViewController::didReceiveResponseHeaders(size_t request, const os::HttpReply& head) {
    if (request >= fileProgress_.size()) return;
    double size = 0;
    if (auto range = head.header("Content-Range")) {
        auto slash = range->rfind('/');
        if (slash != std::string::npos) size = std::atof(range->c_str() + slash + 1);
    } else if (auto length = head.header("Content-Length")) {
        size = std::atof(length->c_str());
    }
    // Per file, so that a transfer that starts over does not count its file twice.
    fileProgress_[request].total = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    showProgress();
}

void UpdateSoftwareViewController::didReceiveBytes(std::uint64_t bytes) { QBLogHelper::appendSize(bytes); }

void UpdateSoftwareViewController::didReceiveProgress(size_t request, std::uint64_t received, std::uint64_t total) {
    if (request >= fileProgress_.size()) return;
    fileProgress_[request].received = received;
    if (total > 0) fileProgress_[request].total = total;
    showProgress();
}

void UpdateSoftwareViewController::showProgress() {
    std::uint64_t total = 0;
    currentSize_ = 0;
    for (const auto& file : fileProgress_) {
        total += file.total;
        currentSize_ += file.received;
    }
    totalSize_ = static_cast<float>(total);
    if (isHaveUpdateLibraryVersion_ && total > 0) lblTotalBytes_->setText(format("总共  %.2f MB", totalSize_ / kMB));
    if (currentSize_ == 0) return;
    double progress = totalSize_ > 0 ? static_cast<double>(currentSize_) / totalSize_ : 0;
    processView_->setProgress(progress);
    if (isHaveUpdateLibraryVersion_)
        lblCurrentBytes_->setText(format("已下载  %.2f%%", progress * 100));
    else
        lblTotalBytes_->setText(format("已完成  %.2f%%", progress * 100));
    double b = packageClient_ ? packageClient_->averageBandwidth() : 0;
    if (b != 0) {
        double k = b / 1024;
        lblDownloadSpeed_->setText(k < 1024 ? format("速度  %.0fKB/S", k) : format("速度  %.0fMB/S", k / 1024));
        double r = (totalSize_ - static_cast<double>(currentSize_)) / b / 60;
        lblRemainingTime_->setText(r < 1 ? format("剩余  %.0f秒", r * 60) : format("剩余  %.0f分钟", r));
    }
}

void UpdateSoftwareViewController::requestFinished(const os::HttpReply&) {}

void UpdateSoftwareViewController::requestFailed(const os::HttpReply& reply) {
    os::log::warning("update download failed: " + reply.errorText);
    // The queue has cancelled the others; what they received stays for the retry.
    offerRetry(reply);
}

void UpdateSoftwareViewController::offerRetry(const os::HttpReply& reply) {
    auto weak = weakSelf<UpdateSoftwareViewController>();
    // The client has removed the refused file. The same package would be refused again, so the
    // run stops as the stop button stops it (the bank stays as it was), and says why.
    if (reply.error == os::HttpError::TooLarge) {
        stopDownloads();
        kit::alert("提示", kTooLarge, {"确定"});
        return;
    }
    std::string why = kFailed;
    if (reply.error == os::HttpError::Timeout) why = format("下载停滞：%.0f秒内没有收到数据", gStallTimeout);
    if (reply.error == os::HttpError::NoSpace) why = kNoSpace;
    kit::alert("提示", why, kit::AlertButton("停止下载", [weak] {
                   if (auto self = weak.lock()) self->stopDownloads();
               }),
               {kit::AlertButton("重试", [weak] {
                   if (auto self = weak.lock()) self->starDownloadr();
               })});
}

void UpdateSoftwareViewController::cancelClick() { stopDownloads(); }

void UpdateSoftwareViewController::stopDownloads() {
    downloadRequest_.cancel();
    if (setup_.stopBlock) setup_.stopBlock();
    if (networkQueue_) networkQueue_->cancelAll();
    closeScreen();
}

void UpdateSoftwareViewController::queueFinished() {
    bool app = std::find(packeTypeArr_.begin(), packeTypeArr_.end(), "4") != packeTypeArr_.end();
    titleLabel_->setText(app ? "正在安装，即将退出..." : "下载完毕，正在更新...");
    startWorker();
}

void UpdateSoftwareViewController::updateUI() {
    down_btn_->setUserInteractionEnabled(false);
    down_btn_->setSelected(false);
}

void UpdateSoftwareViewController::closeScreen() {
    if (isViewLoaded()) view()->removeFromSuperview();
}

void UpdateSoftwareViewController::startWorker() {
    auto self = this->self<UpdateSoftwareViewController>();
    os::dispatch::detach([self]() mutable {
        self->runUpdate();
        // The screen goes on the main thread, where its views live.
        os::dispatch::mainAsync([self = std::move(self)] {});
    });
}

os::Value UpdateSoftwareViewController::arraySequence(const os::Value& list) { return PackageInstaller::arraySequence(list); }

void UpdateSoftwareViewController::setStallTimeoutForTesting(double seconds) { gStallTimeout = seconds; }

void UpdateSoftwareViewController::runUpdate() {
    // An offline import under way finishes first; its folders are deleted at the end of this run.
    std::unique_lock installing(PackageInstaller::installationLock());
    os::dispatch::syncOnMain([&] { updateUI(); });
    PackageInstaller::Report report = installer_->install(setup_.updateUrlArray);
    upgradeDBSuccess_ = report.allInstalled;
    os::dispatch::syncOnMain([&] {
        removeCacheDirectory(report.raise);
        if (!report.failure.empty()) kit::alert("提示", report.failure, {"确定"});
        if (!report.allInstalled) closeScreen();
    });
    installing.unlock();
    if (setup_.completeBlock) setup_.completeBlock(report.allInstalled);
    os::dispatch::syncOnMain([&] { closeScreen(); });
}

void UpdateSoftwareViewController::removeCacheDirectory(const os::Value& stepInfo) {
    installer_->removeCacheDirectory(stepInfo);
}
