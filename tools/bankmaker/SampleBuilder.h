#pragma once
// Turns the sample sources (a catalog and one content file per subject, JSON written by hand)
// into the data folder the reference server serves and the tests read:
//   server.json                    what the server answers from (series, subjects, users, ...)
//   banks/<Value>.db               each subject's bank as it stands after its last batch
//   packages/<Value>/<file>        the update packages, one per batch
//   tk_img/imgdir_<Value>/<name>   every question picture of the subject
//   Img_UID/<ID>.jpg               head photos
//   site/...                       the maker's web site, copied as it stands from the sources
#include <filesystem>
#include <string>

namespace bankmaker {

// Writes the whole folder afresh (the old one is replaced only when the new one is complete).
bool buildSampleData(const std::filesystem::path& sourceDir, const std::filesystem::path& outDir, std::string* error = nullptr);

}  // namespace bankmaker
