#include "home/OfflineImport.h"

#include <filesystem>
#include <vector>

#include "bank/QBHelperUpdate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/store/BankUpdater.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/CrashPoint.h"
#include "platform/os/Dispatch.h"
#include "platform/os/Log.h"
#include "platform/os/Paths.h"

namespace fs = std::filesystem;

namespace {

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

OfflineImport::OfflineImport(Subject subject, std::string documentsFolder)
    : installer_(std::move(subject)), documents_(std::move(documentsFolder)) {}

std::optional<OfflineImport> OfflineImport::forChosenSubject() {
    Subject subject = SubjectHolder::current();
    if (!subject.chosen()) return std::nullopt;
    return OfflineImport(std::move(subject), os::Paths::documents().string());
}

void OfflineImport::start() {
    auto import = forChosenSubject();
    if (!import || running_.exchange(true)) return;
    os::dispatch::detach([import = std::move(*import)]() mutable {
        import.examineExam();
        running_ = false;
    });
}

std::string OfflineImport::archiveInDocuments() const { return documents_ + "/" + installer_.subject().value + ".zip"; }

std::string OfflineImport::movedArchive() const {
    return installer_.subject().importFolder + "/" + installer_.subject().value + ".zip";
}

bool OfflineImport::examineExam() {
    const Subject& subject = installer_.subject();
    if (!subject.chosen() || !exists(archiveInDocuments())) return false;
    std::unique_lock installing(PackageInstaller::installationLock(), std::try_to_lock);
    if (!installing.owns_lock()) return false;
    if (!moveZipFile()) return false;
    auto failure = operateZipFile();
    installing.unlock();
    if (failure) {
        os::dispatch::mainAsync([text = *failure] { kit::alert("提示", text, {"确定"}); });
        return false;
    }
    // The bank's batch is new: what the update centre offers now.
    QBHelperUpdate::refreshJsonObject();
    return true;
}

bool OfflineImport::moveZipFile() {
    std::string source = archiveInDocuments();
    if (!exists(source)) return false;
    std::error_code ec;
    fs::create_directories(installer_.subject().importFolder, ec);
    if (!QBHelper::moveFileAtPath(source, movedArchive())) return false;
    os::crashpoint::reach("import.moved");
    return true;
}

std::optional<std::string> OfflineImport::operateZipFile() {
    const Subject& subject = installer_.subject();
    const std::string folder = subject.importFolder;
    const std::string bank = folder + "/" + subject.value + ".db";
    const std::string pictures = folder + "/ImgDir_" + subject.value + ".zip";
    // Files an earlier import left must not pass for this archive's.
    std::error_code ec;
    fs::remove(bank, ec);
    fs::remove(pictures, ec);
    // A refused archive is not tried again (it has left Documents), so nothing of it is kept.
    auto refuse = [&](std::string alert) {
        fs::remove_all(installer_.pictureStaging(), ec);
        fs::remove_all(folder, ec);
        return std::optional<std::string>(std::move(alert));
    };
    if (!QBHelper::unZip(movedArchive(), folder)) return refuse("题库导入失败：压缩包无法解压");
    os::crashpoint::reach("import.unpacked");
    if (!exists(bank)) return refuse("题库导入失败：压缩包中没有题库文件 " + subject.value + ".db");
    bool withPictures = exists(pictures);
    if (withPictures && (subject.pictureFolder.empty() || !installer_.stagePictures(pictures)))
        return refuse("题库导入失败：图片包无法解压");
    os::crashpoint::reach("import.staged");
    // replaceBank checks the bank (a broken one is refused with the old bank kept).
    bool unusable = false;
    if (!BankUpdater::replaceBank(bank, subject.bankPath, &unusable))
        return refuse(unusable ? "题库导入失败：题库文件已损坏" : "题库导入失败：题库无法替换");
    if (withPictures && !installer_.movePicturesIn()) return refuse("题库导入失败：图片无法放入图片目录");
    os::crashpoint::reach("import.installed");
    fs::remove_all(folder, ec);
    return std::nullopt;
}

void OfflineImport::recoverInterrupted(const std::string& cachesFolder, const std::string& documentsFolder) {
    // A folder of downloadCache that is neither an update's ("Update_<Value>") nor the application
    // packages' ("iphone") is an import's; it outlives the import only when the import was killed.
    std::error_code ec;
    const fs::path caches = fs::path(cachesFolder) / "downloadCache";
    std::vector<fs::path> folders;
    for (auto it = fs::directory_iterator(caches, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        if (it->is_directory(statusError) && !it->is_symlink(statusError) && name != "iphone" && !name.starts_with("Update_"))
            folders.push_back(it->path());
    }
    for (const auto& folder : folders) {
        const std::string value = folder.filename().string();
        const fs::path archive = folder / (value + ".zip"), home = fs::path(documentsFolder) / (value + ".zip");
        // Back where the user put it, so that the import runs again from the start; one put
        // there since is newer and stays.
        if (fs::is_regular_file(archive, ec) && !fs::exists(home, ec)) {
            fs::create_directories(documentsFolder, ec);
            if (!QBHelper::moveFileAtPath(archive.string(), home.string())) {
                os::log::error("import: cannot move " + archive.string() + " back to the documents folder");
                continue;  // the archive stays where it is rather than be lost
            }
        }
        fs::remove_all(folder, ec);
    }
}
