#pragma once
// The update screen "updateSoftware": laid over the whole window, it downloads the offered
// packages four at a time into resumable files, shows the progress, and has them installed one
// after another on a worker thread by a PackageInstaller fixed to the subject chosen when the
// downloads start. The screen shows and forwards; what installing means is the installer's.
//
// Installation stops at the first package that fails (its alert; the screen closes); the bank's
// batch is raised for the last package installed; the completion callback (on the worker) hears
// whether all were installed. Stop or a failed download keeps complete packages and partial
// ".temp" files for the next run.
#include <cstdint>
#include <functional>
#include <memory>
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
    UpdateSoftwareViewController();
    ~UpdateSoftwareViewController() override;

    // Set by the opener before the view loads; loading the view starts the work.
    os::Value updateUrlArray = os::Value::array();  // UpdateItem objects
    std::function<void(bool)> completeBlock;
    std::function<void()> stopBlock;
    std::int32_t status = 0;

    // Download state.
    std::vector<std::string> packeTypeArr;
    std::vector<os::HttpTask> downloadRequestArr;
    os::HttpTask downloadRequest;
    std::unique_ptr<os::HttpQueue> networkQueue;
    float totalSize = 0;
    std::uint64_t currentSize = 0;
    bool isHaveUpdateLibraryVersion = true;
    bool upgradeDBSuccess = false;

    // Screen elements.
    std::shared_ptr<ui::Label> titleLabel, lblTotalBytes, lblCurrentBytes, lblDownloadSpeed, lblRemainingTime;
    std::shared_ptr<ui::ProgressView> processView;
    std::shared_ptr<ui::View> contentView;
    std::shared_ptr<ui::Button> down_btn;

    void viewDidLoad() override;

    // The stop button.
    void cancelClick();

    // Download callbacks (main thread).
    void requestStarted();
    void didReceiveResponseHeaders(const os::HttpReply& head);
    void didReceiveBytes(std::uint64_t bytes);
    void requestFinished(const os::HttpReply& reply);
    void requestFailed(const os::HttpReply& reply);
    void queueFinished();

    // Steps.
    void starDownloadr();
    void setDownloadRequests(const os::Value& item);
    void updateUI();
    void runUpdate();  // worker thread
    // Every package but the application packages in list order, then the last application package.
    static os::Value arraySequence(const os::Value& list);
    // The end of a run on the main thread: the batch raised to stepInfo's package (None: none),
    // the import and download folders deleted.
    void removeCacheDirectory(const os::Value& stepInfo);

private:
    void stopDownloads();
    void closeScreen();
    void startWorker();

    std::unique_ptr<PackageInstaller> installer_;  // fixed when the downloads start
    std::vector<std::string> requestedPaths_;      // the files this run downloads
};
