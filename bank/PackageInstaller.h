#pragma once
// Installing the update centre's packages for one subject, with no screen. The subject and its
// folders are given when the installer is made and stay fixed, so a run installs into the subject
// it began with. Runs on the caller's thread (the update screen's worker, the offline import), one
// package after another; it shows nothing: a failure comes back as the text the caller shows.
//
// By package type: 1 a patch file, applied to a working copy that then replaces the bank; 3 a
// picture archive; 6 a full bank ("<Value>.db", with its pictures as "ImgDir_<Value>.zip"); 8 an
// archive holding a patch (a name with ".db") and a picture archive (a name with ".zip"); 4 an
// application package, checked against the configured digest and then refused, as this platform
// cannot install one; any other type is left as downloaded.
//
// Pictures are unpacked into a staging folder and moved into the picture folder only once the
// whole archive has unpacked, and before the bank changes: a package that fails leaves the bank
// and the pictures as they were.
#include <mutex>
#include <optional>
#include <string>

#include "core/subject/SubjectHolder.h"
#include "platform/os/Value.h"

class PackageInstaller {
public:
    // subject: the subject the run installs into and its folders (a SubjectHolder snapshot, taken
    // once); appFolder: where application packages are downloaded (caches "/downloadCache/iphone").
    // Without a chosen subject nothing installs.
    explicit PackageInstaller(Subject subject, std::string appFolder = "");
    const Subject& subject() const { return subject_; }

    // Held by whatever installs into a subject's bank and folders (an update run, the offline
    // import) from its start to its end, so the two never overlap. Worker threads only: the
    // main thread never waits for it.
    static std::mutex& installationLock();

    // ---- Files
    // The name a package's file is kept under: the last path component of its "packege_url",
    // percent-decoded. Nothing when that name could leave its folder (separators, ".", "..",
    // NUL), ends in ".temp", or takes a name the installation makes in the subject folder.
    static std::optional<std::string> packageFileName(const os::Value& item, const std::string& value);
    // Whether a package's address lies on the server of base (the update centre's address):
    // the same scheme, host and port. An address with user information, or with anything but
    // letters, digits, "." and "-" in its host (a bracketed IPv6 address aside), lies nowhere.
    static bool isOnServerOf(const std::string& url, const std::string& base);
    // Where the package's file is downloaded to: the application folder for type 4, else the
    // subject folder. Nothing without a subject or a usable name.
    std::optional<std::string> packagePath(const os::Value& item) const;
    // What the installation makes in the subject folder.
    // "<Value>.db" (the patch's working copy, a full bank unpacked) and "DBImagePacket" (a patch
    // with pictures unpacked) are the subject's workingCopyPath and packetFolder; besides them:
    std::string imageZipPath() const;    // "ImgDir_<Value>.zip": a full bank's pictures
    std::string pictureStaging() const;  // "PictureStaging": pictures before they move in

    // At start, before any installation can run: what a killed installation left half done in the
    // update folders (caches "/downloadCache/Update_<Value>": the working copy, unpacked packets,
    // staged pictures) and beside the banks (caches "/db": a copy not yet renamed in). Downloaded
    // packages and partial ".temp" downloads stay for the next run to skip or resume.
    static void removeLeftovers(const std::string& cachesFolder);

    // ---- A run
    // Every package but the application packages in list order, then the last application package.
    static os::Value arraySequence(const os::Value& list);

    struct Report {
        bool allInstalled = true;
        std::string failure;  // the alert for the package that failed; empty when none is shown
        os::Value raise;      // the step record whose "max_batchid" the bank takes; None for none
    };
    // Installs the packages in arraySequence order and stops at the first that fails. The batch
    // follows the last package installed when it is of type 1, 3, 6, or 8 with pictures.
    Report install(const os::Value& packages);
    // The end of a run: the bank's batch raised to stepInfo's package (None: no raise), then the
    // import and subject folders deleted. Main thread (the bank's batch is read there too).
    void removeCacheDirectory(const os::Value& stepInfo);

    // ---- One package
    // The step record ("UpdateStepInfo") of the package at position index of the run.
    os::Value stepInfo(const os::Value& item, size_t index) const;
    struct Outcome {
        bool installed = false;
        bool raisesBatch = false;
        std::string failure;  // the alert when not installed ("更新失败", "题库解压失败", "安装失败", ...)
    };
    Outcome operateUpdate(const os::Value& stepInfo);
    bool operateDBUpPacket(const os::Value& stepInfo);     // type 1
    bool operateDBImagePacket(const os::Value& stepInfo);  // type 3
    bool operateDBNewPacket(const os::Value& stepInfo);    // type 6
    // Type 8; heldPictures tells whether it brought pictures.
    bool operateUpdateDBImagePacket(const os::Value& stepInfo, bool* heldPictures);
    // Type 4: the alert (a missing file passes without one); the file is deleted.
    std::string updateSoftware(const os::Value& stepInfo);

    // ---- Pictures
    // Unpacks the archive into the emptied staging folder; false (staging removed) when any of
    // it fails.
    bool stagePictures(const std::string& archive);
    // Moves what is staged into the picture folder, replacing files of the same names, and removes
    // the staging folder. Refuses, moving nothing, when a staged file meets a folder there or a
    // staged folder a file.
    bool movePicturesIn();
    bool installPictures(const std::string& archive) { return stagePictures(archive) && movePicturesIn(); }

    // ---- Application packages
    // Accepted only when the SHA-256 digest equals the one configured ("QBAppPackageSHA256" of
    // the bundle's information list, or the test override); nothing configured trusts nothing.
    static bool verifyAppPackage(const std::string& path);
    static void setTrustedAppPackageDigestForTesting(std::optional<std::string> sha256Hex);

private:
    Subject subject_;
    std::string appFolder_;
};
