#pragma once
// The offline question-bank import: an archive "<Value>.zip" the user copies into the app home's
// Documents, holding "<Value>.db" and "ImgDir_<Value>.zip", becomes the subject's bank and
// pictures. The home screen starts it at every appearance, on a detached thread, one at a time.
//
// The subject's paths are taken once, when the import starts, so it finishes into that subject
// whatever is chosen meanwhile. Nothing is replaced before everything is checked: the archive
// unpacks whole, the database is a usable bank, the pictures unpack whole into a staging folder;
// then the bank is replaced in one rename and the pictures move in. A failure keeps the bank and
// the pictures and shows an alert naming what failed. While an update installs, the import does
// not start and the archive stays in Documents.
#include <atomic>
#include <optional>
#include <string>

#include "bank/PackageInstaller.h"

class OfflineImport {
public:
    // The chosen subject's import; nothing without a subject.
    static std::optional<OfflineImport> forChosenSubject();
    OfflineImport(Subject subject, std::string documentsFolder);

    // Main thread: the chosen subject's import on a detached thread, unless one is running.
    static void start();
    static bool isRunning() { return running_; }

    // The whole import, on the calling thread; false when it did not take an archive in (none
    // there, an installation running, or a failure, whose alert it shows).
    bool examineExam();
    // Moves the archive from Documents into the import folder; false when there is none.
    bool moveZipFile();
    // Unpacks, checks and installs the moved archive; the alert text of a failure, or nothing.
    std::optional<std::string> operateZipFile();

    // At start, before any import can run: the archives of killed imports back into the documents
    // folder (unless one of the same name is there already) and their import folders removed.
    static void recoverInterrupted(const std::string& cachesFolder, const std::string& documentsFolder);

    std::string archiveInDocuments() const;
    std::string movedArchive() const;

private:
    PackageInstaller installer_;
    std::string documents_;
    static inline std::atomic<bool> running_{false};
};
