/*
 * Installs a run of update-centre packages for one fixed subject. install orders the packages with
 * arraySequence, builds a step record for each with stepInfo, and operateUpdate dispatches it by
 * type to the patch, picture, full-bank, combined or application handler, stopping at the first
 * failure. Pictures are unpacked by stagePictures and moved by movePicturesIn, and the bank
 * changes only through BankUpdater; staging is unpacked before the bank is touched and removed
 * when the bank change fails. File names come from packageFileName, which refuses names that could
 * leave the folder or clash with what the installer makes there.
 */
#include "bank/PackageInstaller.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "core/store/BankUpdater.h"
#include "core/store/DBVersionDAO.h"
#include "platform/os/Bundle.h"
#include "platform/os/CrashPoint.h"
#include "platform/os/Crypto.h"
#include "platform/os/HttpClient.h"
#include "platform/os/Log.h"
#include "platform/os/Zip.h"

namespace fs = std::filesystem;

namespace {

// Names the installer makes in the subject folder; packageFileName refuses them for downloads and
// removeLeftovers clears them.
const char* const kDBImagePacket = "DBImagePacket";
const char* const kPictureStaging = "PictureStaging";

// An empty path counts as absent, and a filesystem error reads as "not there" instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// Errors are ignored, and an empty path does nothing.
void removeAll(const std::string& path) {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

// Logs and returns false, so a handler can end with return fail(...).
bool fail(const std::string& why) {
    os::log::error("install: " + why);
    return false;
}

bool unZip(const std::string& archive, const std::string& folder) {
    std::string error;
    if (os::Zip::extract(archive, folder, &error)) return true;
    return fail("cannot unpack " + archive + ": " + error);
}

// Scheme, host and port of an http or https address, in lower case with the port spelt out.
std::optional<std::string> serverOf(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos) return std::nullopt;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const auto start = colon + 3;
    // The authority ends at the first "/", "?" or "#", or runs to the end of the address.
    const auto end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::transform(authority.begin(), authority.end(), authority.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string host, port;
    // A bracketed IPv6 host keeps its brackets and may hold only hex digits, ":" and "."; what
    // follows "]" is the port part.
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        if (host.find_first_not_of("[]0123456789abcdef:.") != std::string::npos) return std::nullopt;
        port = authority.substr(close + 1);
    } else {
        // "user@host" fails the host character check, and "user:pass@host" leaves "pass@host" as
        // the port, which fails the digit check, so addresses with user information yield nothing.
        auto at = authority.find(':');
        host = authority.substr(0, at);
        if (host.empty() || host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") != std::string::npos)
            return std::nullopt;
        port = at == std::string::npos ? "" : authority.substr(at);
    }
    if (!port.empty()) {
        port.erase(0, 1);  // the ":"
        // At most five digits are allowed before stoi, so the conversion cannot overflow int;
        // rewriting through to_string drops leading zeros.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(port) > 65535)
            return std::nullopt;
        port = std::to_string(std::stoi(port));
    } else {
        port = scheme == "https" ? "443" : "80";
    }
    return scheme + "://" + host + ":" + port;
}

std::mutex gDigestMutex;
// When set, used in place of the bundle's digest; gDigestMutex guards both the write and the read.
std::optional<std::string> gTrustedDigestOverride;

}  // namespace

PackageInstaller::PackageInstaller(Subject subject, std::string appFolder)
    : subject_(std::move(subject)), appFolder_(std::move(appFolder)) {}

std::mutex& PackageInstaller::installationLock() {
    // A function-local static: one mutex for the process, built on first use.
    static std::mutex lock;
    return lock;
}

// ---- Files

std::optional<std::string> PackageInstaller::packageFileName(const os::Value& item, const std::string& value) {
    std::string url = item["packege_url"].stringValue();
    url = url.substr(0, url.find_first_of("?#"));
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    auto path = url.find('/', scheme + 3);
    if (path == std::string::npos) return std::nullopt;
    std::string p = url.substr(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto name = os::percentDecode(p.substr(p.rfind('/') + 1));
    if (!name || name->empty() || *name == "." || *name == ".." ||
        name->find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return std::nullopt;
    // For value "math" the refused names are "math.db", "ImgDir_math.zip", "DBImagePacket" and
    // "PictureStaging".
    for (const std::string& taken :
         {value + ".db", "ImgDir_" + value + ".zip", std::string(kDBImagePacket), std::string(kPictureStaging)})
        if (*name == taken) return std::nullopt;
    if (name->size() >= 5 && name->compare(name->size() - 5, 5, ".temp") == 0) return std::nullopt;
    return name;
}

bool PackageInstaller::isOnServerOf(const std::string& url, const std::string& base) {
    auto server = serverOf(url);
    // Both addresses must parse: an unparsable base gives nothing, which never equals a parsed
    // server.
    return server && server == serverOf(base);
}

std::optional<std::string> PackageInstaller::packagePath(const os::Value& item) const {
    bool app = item["packe_type"].intValue() == 4;
    const std::string& folder = app ? appFolder_ : subject_.downloadFolder;
    auto name = packageFileName(item, subject_.value);
    // All three are required, so a refused name and a missing subject both give nothing.
    if (!subject_.chosen() || folder.empty() || !name) return std::nullopt;
    return folder + "/" + *name;
}

std::string PackageInstaller::imageZipPath() const { return subject_.downloadFolder + "/ImgDir_" + subject_.value + ".zip"; }
std::string PackageInstaller::pictureStaging() const { return subject_.downloadFolder + "/" + kPictureStaging; }

void PackageInstaller::removeLeftovers(const std::string& cachesFolder) {
    std::error_code ec;
    const fs::path caches(cachesFolder);
    // Iteration stops at its first error, so a missing downloadCache folder ends the loop quietly.
    for (auto it = fs::directory_iterator(caches / "downloadCache", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        // A symlink named "Update_…" is skipped, so nothing is removed through it.
        if (!name.starts_with("Update_") || !it->is_directory(statusError) || it->is_symlink(statusError)) continue;
        // Strips the seven characters of "Update_": "Update_math" gives "math".
        const std::string value = name.substr(7);
        // The working copy goes together with its journal, WAL and shared-memory side files.
        for (const std::string& made : {value + ".db", value + ".db-journal", value + ".db-wal", value + ".db-shm",
                                        "ImgDir_" + value + ".zip", std::string(kDBImagePacket), std::string(kPictureStaging)})
            removeAll((it->path() / made).string());
    }
    // The copy a replacement checks before renaming it over the bank (BankUpdater).
    for (auto it = fs::directory_iterator(caches / "db", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only hidden names holding ".incoming" are removed; the banks themselves stay.
        if (name.starts_with(".") && name.find(".incoming") != std::string::npos) removeAll(it->path().string());
    }
}

// ---- A run

os::Value PackageInstaller::arraySequence(const os::Value& list) {
    os::Value ordered = os::Value::array();
    const os::Value* app = nullptr;
    for (const auto& item : list.items()) {
        // Each application package overwrites app, so only the last is kept: [4a, 1, 4b, 3]
        // becomes [1, 3, 4b].
        if (item["packe_type"].intValue() == 4)
            app = &item;
        else
            ordered.push_back(item);
    }
    if (app) ordered.push_back(*app);
    return ordered;
}

PackageInstaller::Report PackageInstaller::install(const os::Value& packages) {
    Report report;
    os::Value ordered = arraySequence(packages);
    for (size_t i = 0; i < ordered.size(); ++i) {
        os::Value info = stepInfo(ordered.at(i), i);
        Outcome outcome = operateUpdate(info);
        if (!outcome.installed) {
            report.allInstalled = false;
            report.failure = outcome.failure;
            break;
        }
        // raise follows the last installed package: [1, 8 without pictures] ends with None, since
        // the second resets it.
        report.raise = outcome.raisesBatch ? std::move(info) : os::Value();
    }
    return report;
}

void PackageInstaller::removeCacheDirectory(const os::Value& stepInfo) {
    // The batch is raised before the folders go; the folders are deleted even with no raise or no
    // subject.
    if (!stepInfo.isNone() && subject_.chosen()) DBVersionDAO().updateMaxBatchid(stepInfo, subject_.bankPath);
    removeAll(subject_.importFolder);
    removeAll(subject_.downloadFolder);
}

// ---- One package

os::Value PackageInstaller::stepInfo(const os::Value& item, size_t index) const {
    // Index and type are stored as strings; a refused name leaves fileName and downloadPath empty,
    // so the handler's exists check fails.
    return os::Value::object({{"index", std::to_string(index)},
                              {"packe_type", std::to_string(item["packe_type"].intValue())},
                              {"updateItem", item},
                              {"packege_url", item["packege_url"]},
                              {"fileName", packageFileName(item, subject_.value).value_or("")},
                              {"downloadPath", packagePath(item).value_or("")},
                              {"destinationDBPath", subject_.workingCopyPath},
                              {"localDBPath", subject_.bankPath},
                              {"appName", subject_.record},
                              {"imageZipPath", subject_.chosen() ? imageZipPath() : ""}});
}

// installed starts false, so type 4 never counts as installed and the run stops there, with an
// empty alert when the file was missing.
PackageInstaller::Outcome PackageInstaller::operateUpdate(const os::Value& stepInfo) {
    // A leftover ".temp" is never taken for a package: only a complete download is installed.
    Outcome outcome;
    bool heldPictures = false;
    switch (stepInfo["packe_type"].intValue()) {
        case 1:
            outcome.installed = outcome.raisesBatch = operateDBUpPacket(stepInfo);
            outcome.failure = "更新失败";
            break;
        case 3:
            outcome.installed = outcome.raisesBatch = operateDBImagePacket(stepInfo);
            outcome.failure = "更新失败";
            break;
        case 6:
            outcome.installed = outcome.raisesBatch = operateDBNewPacket(stepInfo);
            outcome.failure = "题库解压失败";
            break;
        case 8:
            // A type 8 package installs without raising the batch unless it brought pictures.
            outcome.installed = operateUpdateDBImagePacket(stepInfo, &heldPictures);
            outcome.raisesBatch = outcome.installed && heldPictures;
            outcome.failure = "更新失败";
            break;
        case 4: outcome.failure = updateSoftware(stepInfo); break;
        default:  // downloaded and left as it is
            outcome.installed = true;
            break;
    }
    // A success never carries an alert text.
    if (outcome.installed) outcome.failure.clear();
    return outcome;
}

bool PackageInstaller::operateDBUpPacket(const os::Value& stepInfo) {
    std::string package = stepInfo["downloadPath"].stringValue();
    if (!exists(package) || !subject_.chosen()) return false;
    // The patch is applied to the working copy, which then replaces the bank.
    return BankUpdater::applyPatch(package, subject_.workingCopyPath, subject_.bankPath);
}

bool PackageInstaller::operateDBImagePacket(const os::Value& stepInfo) {
    std::string package = stepInfo["downloadPath"].stringValue();
    if (!exists(package) || !subject_.chosen()) return false;
    return installPictures(package);
}

bool PackageInstaller::operateDBNewPacket(const os::Value& stepInfo) {
    std::string package = stepInfo["downloadPath"].stringValue();
    if (!exists(package) || !subject_.chosen()) return false;
    // What an earlier package of the run left under these names must not pass for this bank.
    std::error_code ec;
    // Cleared first so that an archive lacking these files fails the checks below instead of
    // finding an earlier package's.
    fs::remove(subject_.workingCopyPath, ec);
    fs::remove(imageZipPath(), ec);
    if (!unZip(package, subject_.downloadFolder)) return false;
    if (!exists(subject_.workingCopyPath)) return fail(package + " holds no " + subject_.value + ".db");
    // The pictures are optional: a full bank without "ImgDir_<Value>.zip" installs the bank alone.
    bool pictures = exists(imageZipPath());
    // Staged before the bank is replaced; if the replacement fails the staging is removed and the
    // picture folder stays untouched.
    if (pictures && !stagePictures(imageZipPath())) return false;
    if (!BankUpdater::replaceBank(subject_.workingCopyPath, subject_.bankPath)) {
        removeAll(pictureStaging());
        return false;
    }
    return !pictures || movePicturesIn();
}

bool PackageInstaller::operateUpdateDBImagePacket(const os::Value& stepInfo, bool* heldPictures) {
    *heldPictures = false;
    std::string package = stepInfo["downloadPath"].stringValue();
    if (!exists(package) || !subject_.chosen()) return false;
    // A fresh folder: files of an earlier package must not be taken for this one's.
    const std::string folder = subject_.packetFolder;
    removeAll(folder);
    if (!unZip(package, folder)) return false;
    std::vector<std::string> names;
    std::error_code ec;
    // Sorted so that when several names match, the last in sort order is taken: "a.db" and "b.db"
    // give "b.db".
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string patch, pictures;
    for (const auto& name : names) {
        if (name.find(".db") != std::string::npos) patch = folder + "/" + name;
        if (name.find(".zip") != std::string::npos) pictures = folder + "/" + name;
    }
    if (patch.empty()) return fail(package + " holds no patch");
    bool withPictures = !pictures.empty() && exists(pictures);
    if (withPictures && !stagePictures(pictures)) return false;
    if (!BankUpdater::applyPatch(patch, subject_.workingCopyPath, subject_.bankPath)) {
        removeAll(pictureStaging());
        return false;
    }
    if (!withPictures) return true;
    // heldPictures becomes true only when the pictures actually moved in.
    return *heldPictures = movePicturesIn();
}

std::string PackageInstaller::updateSoftware(const os::Value& stepInfo) {
    std::string package = stepInfo["downloadPath"].stringValue();
    // operateUpdate then reports the package as not installed with no alert.
    if (!exists(package)) return "";  // passed over without a message
    bool trusted = verifyAppPackage(package);
    std::error_code ec;
    // The file is deleted whether or not the digest matched, before either alert.
    fs::remove(package, ec);
    if (!trusted) return "安装失败";
    // This platform has no installer for application packages (the installer's "not available").
    return "安装失败：本平台不支持安装应用程序包";
}

// ---- Pictures

bool PackageInstaller::stagePictures(const std::string& archive) {
    if (!subject_.chosen()) return false;
    // Emptied first so files from an earlier archive cannot mix in; a failed unpack removes the
    // partial staging.
    removeAll(pictureStaging());
    if (unZip(archive, pictureStaging())) return true;
    removeAll(pictureStaging());
    return false;
}

bool PackageInstaller::movePicturesIn() {
    // Three phases: walk the staging to plan every move, create the folders, then rename the
    // files; any error in the plan stops the later phases.
    const fs::path staging = pictureStaging(), target = subject_.pictureFolder;
    std::error_code ec;
    // What goes where, checked whole before anything moves.
    std::vector<std::pair<fs::path, fs::path>> files;
    std::vector<fs::path> folders{target};
    // Setting ec for a conflict also ends the walk, since the loop runs only while ec is clear.
    for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::path destination = target / fs::relative(it->path(), staging, ec);
        std::error_code statusError;
        // symlink_status judges a link at the destination as itself, not as what it points to.
        auto there = fs::symlink_status(destination, statusError);
        if (it->is_directory(statusError)) {
            if (fs::exists(there) && !fs::is_directory(there)) ec = std::make_error_code(std::errc::not_a_directory);
            folders.push_back(destination);
        } else if (it->is_regular_file(statusError)) {
            // A regular file already at the destination is replaced by the rename; only a folder
            // there refuses.
            if (fs::is_directory(there)) ec = std::make_error_code(std::errc::is_a_directory);
            files.emplace_back(it->path(), destination);
        }
    }
    if (!ec)
        for (const auto& folder : folders)
            if (!ec) fs::create_directories(folder, ec);
    for (const auto& [from, to] : files) {
        if (ec) break;
        fs::rename(from, to, ec);
        // A rename across file systems fails; the file is then copied over any existing one, and
        // its staged original goes with the staging below.
        if (ec == std::errc::cross_device_link) {
            ec.clear();
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        }
        os::crashpoint::reach("pictures.moving");
    }
    // The staging is removed on success and on failure alike.
    removeAll(staging.string());
    if (ec) return fail("pictures not moved into " + target.string() + ": " + ec.message());
    return true;
}

// ---- Application packages

void PackageInstaller::setTrustedAppPackageDigestForTesting(std::optional<std::string> sha256Hex) {
    std::lock_guard lock(gDigestMutex);
    // Passing nothing restores the bundle's digest.
    gTrustedDigestOverride = std::move(sha256Hex);
}

bool PackageInstaller::verifyAppPackage(const std::string& path) {
    std::string trusted;
    {
        std::lock_guard lock(gDigestMutex);
        trusted = gTrustedDigestOverride ? *gTrustedDigestOverride : os::Bundle::infoValue("QBAppPackageSHA256").stringValue();
    }
    // The configured digest is compared in lower case.
    std::transform(trusted.begin(), trusted.end(), trusted.begin(), [](unsigned char c) { return std::tolower(c); });
    // A SHA-256 digest is 64 hex characters; any other length, an empty one included, refuses
    // every package.
    if (trusted.size() != 64) return false;  // nothing trusted, nothing installed
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    // The whole file is read into memory before hashing.
    bytes << in.rdbuf();
    return os::Crypto::sha256Hex(bytes.str()) == trusted;
}
