#pragma once
// Putting a new question bank in place: a database patch applied to a fresh working copy of the
// bank, or a full bank; either way the bank is replaced only by a file that was checked first,
// in one rename, so a reader sees the old bank or the new one and a failure keeps the old one.
// Runs on the caller's thread (the update screen's installation worker).
#include <string>

class BankUpdater {
public:
    // The patch procedure for the chosen subject: working copy "<Value>.db" in the subject's
    // download folder, the bank "<Value>.db" in the bank folder. False (bank untouched) when no
    // subject is chosen, there is no bank, or any step fails.
    static bool applyPatch(const std::string& patchPath);
    // The same on given files: remove any old working copy, copy the bank to it, append the
    // patch's version rows, delete and change or add its questions, replace the auxiliary
    // contents (each step in transactions), then replace the bank by the working copy.
    static bool applyPatch(const std::string& patchPath, const std::string& workingCopyPath, const std::string& bankPath);

    // Replaces the chosen subject's bank by a full bank file (which stays where it is).
    static bool replaceBank(const std::string& newBankPath);
    // Copies newBankPath beside bankPath, checks the copy (isUsableBank), and renames it over
    // bankPath. False, with bankPath as it was, when any of it fails; unusable tells whether it
    // failed because the file is no usable bank.
    static bool replaceBank(const std::string& newBankPath, const std::string& bankPath, bool* unusable = nullptr);

    // A file the readers can use: a database file of whole pages (its header's page count times
    // its page size is its length; "PRAGMA quick_check" for a file whose header does not keep the
    // count), with the tables Test, DBVersion, OtherContent and Chapter, whose content key
    // derives and a sample of whose questions (32, spread from the first row to the last) each
    // decipher to an object. why tells what failed.
    static bool isUsableBank(const std::string& path, std::string* why = nullptr);
    // The same for a bank that a patch wrote into a copy of a checked bank, without the length
    // check: a sample of the questions the patch wrote (32, spread from its
    // first row to its last) must also decipher to objects.
    static bool isUsablePatchedBank(const std::string& path, const std::string& patchPath, std::string* why = nullptr);

    // Writes out the folder holding path (relative paths are taken from the working folder), so
    // that a rename into it lasts. False when it cannot.
    static bool syncFolderOf(const std::string& path);

private:
    // replaceBank's steps; with patchPath the new file is a patched working copy, which is moved
    // (not copied) beside the bank and checked by isUsablePatchedBank.
    static bool putInPlace(const std::string& newBankPath, const std::string& bankPath, const std::string* patchPath,
                           bool* unusable = nullptr);
    static bool isUsable(const std::string& path, const std::string* patchPath, std::string* why);
};
