#pragma once
// The chosen subject and the folders named after it, for every library of the core and every
// thread. The subject is the user defaults' "saveAppName" when that key holds anything (a
// subject remembered across starts), else the one the session keeps for this run, which the
// session writes here whenever it changes. Readers take a snapshot: one record and its paths,
// consistent for the whole of an operation even if the subject changes meanwhile.
//
// The subject's "Value" names the bank file and the download and picture folders, so only a
// safe name (letters, digits, "_" and "-") counts: a subject with any other Value is no subject.
// Safe from any thread; nothing here creates a folder.
#include <string>
#include <string_view>

#include "platform/os/Value.h"

// A snapshot of the chosen subject. Without a subject, record is None and every path that holds
// the Value is empty; bankFolder is always set.
struct Subject {
    os::Value record;             // {"Key": display name, "Value": English name, ...}
    std::string value;            // its "Value"
    std::string bankFolder;       // <caches>/db
    std::string bankPath;         // <caches>/db/<Value>.db
    std::string importFolder;     // <caches>/downloadCache/<Value> (the offline import)
    std::string downloadFolder;   // <caches>/downloadCache/Update_<Value> (packages, working copy)
    std::string packetFolder;     // <downloadFolder>/DBImagePacket (pictures of a patch package)
    std::string pictureFolder;    // <caches>/imgcache/<Value>
    std::string workingCopyPath;  // <downloadFolder>/<Value>.db (the bank while patches apply)

    bool chosen() const { return !value.empty(); }
};

class SubjectHolder {
public:
    // The subject chosen now, with its paths under the current app home.
    static Subject current();
    // The paths of a subject record (nothing chosen when its Value is not a safe name).
    static Subject of(const os::Value& record);

    // The subject kept only for this run (the session's "saveAppName"); None forgets it.
    // Written by the session, on the main thread, whenever that entry changes.
    static void setSessionSubject(const os::Value& subject);
    static os::Value sessionSubject();

    // Letters, digits, "_" and "-", at least one.
    static bool isSafeName(std::string_view name);
};
