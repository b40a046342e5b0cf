#pragma once
// The update screen "updateSoftware": laid over the whole window, it downloads the offered
// packages four at a time into resumable files, shows the progress, and installs them one after
// another on a worker thread: database patches (1), picture archives (3), full banks (6) and
// patches with pictures (8) for the chosen subject; an application package (4) is verified and
// then reported as not installable on this platform; other types are downloaded and left.
//
// Installation stops at the first package that fails; the bank's batch is raised for the last
// package installed; the completion callback (on the worker) hears whether all were installed.
// Stop or a failed download keeps complete packages and partial ".temp" files for the next run.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

    // The file name a package is kept under: the last path component of its URL, decoded.
    // Nothing when that name could leave its folder or would take the name of a file the
    // installation makes there ("<value>.db", "ImgDir_<value>.zip", "DBImagePacket").
    static std::optional<std::string> packageFileName(const os::Value& item, const std::string& value);

    // Application packages: accepted only when their SHA-256 digest equals the one configured
    // ("QBAppPackageSHA256" of the bundle's information list, or the test override).
    static bool verifyAppPackage(const std::string& path);
    static void setTrustedAppPackageDigestForTesting(std::optional<std::string> sha256Hex);

private:
    struct Folders;
    struct Step;
    bool operateUpdate(Step& step, const Folders& folders);
    bool operateDBUpPacket(const Step& step, const Folders& folders);
    bool operateDBImagePacket(const Step& step, const Folders& folders);
    bool operateDBNewPacket(const Step& step, const Folders& folders);
    bool operateUpdateDBImagePacket(Step& step, const Folders& folders);
    bool updateSoftware(const Step& step);
    void removeCacheDirectory(const Folders& folders, const Step* installed);
    void stopDownloads();
    void closeScreen();
    void startWorker();

    std::vector<std::string> requestedPaths_;  // the files this run downloads
};
