#pragma once
// The update screen "updateSoftware": laid over the whole window, it downloads the offered
// packages four at a time into resumable files, shows the progress, and has them installed one
// after another on a worker thread by a PackageInstaller fixed to the subject chosen when the
// downloads start. The screen shows and forwards; what installing means is the installer's.
//
// Packages come from the update centre's own server alone, through a client of the screen's own
// that carries none of the API session's cookies; a list naming another server, or a file name
// that could leave its folder, is refused before anything downloads (the user is told why).
//
// Installation stops at the first package that fails (its alert; the screen closes); the bank's
// batch is raised for the last package installed; the completion callback (on the worker) hears
// whether all were installed. A download that fails or stalls (10 s without a byte) says so and
// offers to try again, resuming; stop keeps complete packages and partial ".temp" files for the
// next run. A package past the size cap (1 GiB), or one that would leave the home's disk with
// less than 64 MB free, is refused with its partial file removed (the bank stays as it was);
// a retry is offered for the disk only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bank/PackageInstaller.h"
#include "platform/os/HttpClient.h"
#include "platform/os/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ViewController.h"

class UpdateSoftwareViewController : public ui::ViewController {
public:
    static constexpr const char* kIdentifier = "updateSoftware";

    UpdateSoftwareViewController();
    ~UpdateSoftwareViewController() override;

    // What the opener hands over before the view loads; loading the view starts the work.
    struct Setup {
        os::Value updateUrlArray = os::Value::array();  // UpdateItem objects
        std::function<void(bool)> completeBlock;
        std::function<void()> stopBlock;
        std::int32_t status = 0;
    };
    void setUp(Setup setup) { setup_ = std::move(setup); }

    // The bytes of the downloaded files so far, a resumed file's earlier part included.
    std::uint64_t currentSizeForTesting() const { return currentSize_; }
    // Whether the speed, time and byte details show (not for an application package alone).
    bool isHaveUpdateLibraryVersionForTesting() const { return isHaveUpdateLibraryVersion_; }
    const std::shared_ptr<ui::Label>& titleLabelForTesting() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& lblTotalBytesForTesting() const { return lblTotalBytes_; }
    const std::shared_ptr<ui::Label>& lblCurrentBytesForTesting() const { return lblCurrentBytes_; }
    const std::shared_ptr<ui::Label>& lblDownloadSpeedForTesting() const { return lblDownloadSpeed_; }
    const std::shared_ptr<ui::Label>& lblRemainingTimeForTesting() const { return lblRemainingTime_; }
    const std::shared_ptr<ui::ProgressView>& processViewForTesting() const { return processView_; }
    const std::shared_ptr<ui::Button>& down_btnForTesting() const { return down_btn_; }

    void viewDidLoad() override;

    // The stop button.
    void cancelClick();

    // Every package but the application packages in list order, then the last application package.
    static os::Value arraySequence(const os::Value& list);

    // The seconds without a byte after which a download counts as stalled (10).
    static void setStallTimeoutForTesting(double seconds);

private:
    // Download callbacks (main thread); request is the position in downloadRequestArr.
    void requestStarted();
    void didReceiveResponseHeaders(size_t request, const os::HttpReply& head);
    void didReceiveBytes(std::uint64_t bytes);
    void requestFinished(const os::HttpReply& reply);
    void requestFailed(const os::HttpReply& reply);
    void queueFinished();
    void starDownloadr();
    void setDownloadRequests(const os::Value& item);
    // Why the list cannot be downloaded (a package elsewhere than the update centre, or under a
    // name that could leave its folder); nothing when it can.
    std::optional<std::string> refusal() const;
    // A request's file has reached received of total bytes (0: not announced).
    void didReceiveProgress(size_t request, std::uint64_t received, std::uint64_t total);
    void showProgress();
    // A failed download: the reason, and the choice to stop or try again.
    void offerRetry(const os::HttpReply& reply);
    void updateUI();
    void runUpdate();  // worker thread
    // The end of a run on the main thread: the batch raised to stepInfo's package (None: none),
    // the import and download folders deleted.
    void removeCacheDirectory(const os::Value& stepInfo);
    void stopDownloads();
    void closeScreen();
    void startWorker();

    Setup setup_;

    // Download state. The client outlives the queue that uses it (members go in reverse order).
    std::vector<std::string> packeTypeArr_;
    std::vector<os::HttpTask> downloadRequestArr_;
    os::HttpTask downloadRequest_;
    std::unique_ptr<os::HttpClient> packageClient_;
    std::unique_ptr<os::HttpQueue> networkQueue_;
    // Per queued request: its file's bytes so far and its whole size, as the server announced it.
    struct FileProgress {
        std::uint64_t received = 0, total = 0;
    };
    std::vector<FileProgress> fileProgress_;
    float totalSize_ = 0;
    std::uint64_t currentSize_ = 0;
    bool isHaveUpdateLibraryVersion_ = true;
    bool upgradeDBSuccess_ = false;

    // Screen elements.
    std::shared_ptr<ui::Label> titleLabel_, lblTotalBytes_, lblCurrentBytes_, lblDownloadSpeed_, lblRemainingTime_;
    std::shared_ptr<ui::ProgressView> processView_;
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::Button> down_btn_;

    std::unique_ptr<PackageInstaller> installer_;  // fixed when the downloads start
    std::vector<std::string> requestedPaths_;      // the files this run downloads
};
