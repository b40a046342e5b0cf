#include "home/OfflineImport.h"

#include <filesystem>

#include "core/bank/QBHelperUpdate.h"
#include "core/session/QBHelper.h"
#include "core/store/BankUpdater.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/Dispatch.h"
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
        os::dispatch::mainAsync([text = *failure] { QBHelper::createAlert("提示", text, "确定"); });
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
    return QBHelper::moveFileAtPath(source, movedArchive());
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
    if (!QBHelper::unZip(movedArchive(), folder)) return "题库导入失败：压缩包无法解压";
    if (!exists(bank)) return "题库导入失败：压缩包中没有题库文件 " + subject.value + ".db";
    if (!BankUpdater::isUsableBank(bank)) return "题库导入失败：题库文件已损坏";
    bool withPictures = exists(pictures);
    if (withPictures && (subject.pictureFolder.empty() || !installer_.stagePictures(pictures)))
        return "题库导入失败：图片包无法解压";
    if (!BankUpdater::replaceBank(bank, subject.bankPath)) {
        fs::remove_all(installer_.pictureStaging(), ec);
        return "题库导入失败：题库无法替换";
    }
    if (withPictures && !installer_.movePicturesIn()) return "题库导入失败：图片无法放入图片目录";
    fs::remove_all(folder, ec);
    return std::nullopt;
}
