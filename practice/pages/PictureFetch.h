#pragma once
// Question pictures from the API server into the subject's picture folder. A picture is kept
// only when the server answered 2xx with bytes that read as a picture; it is written under a
// temporary name of its own and renamed, so two builds fetching one picture never see a partial
// file. Any thread.
#include <string>
#include <string_view>

namespace pictures {

// Whether a picture name may name a file below the picture folder: not empty, not absolute, no
// ".." component, none longer than 255 bytes, no NUL.
bool isSafeName(std::string_view name);

// The name with each "/"-separated segment percent-encoded.
std::string encodedPath(std::string_view name);

enum class Fetch {
    Stored,          // the file is in place
    Refused,         // the server answered, but not with a picture (or one longer than os::kMaxPictureBytes,
                     // or the file could not be written)
    TransferFailed,  // no answer: offline, refused, timed out, dropped
};

// One GET of url; on a picture the bytes go to file. At most os::kMaxPictureBytes are read. The
// bytes sent and received are counted by the mobile-data counter.
Fetch fetch(const std::string& url, const std::string& file);

// Seconds a fetch may take in all (20; tests shorten it).
double timeout();
void setTimeoutForTesting(double seconds);

}  // namespace pictures
