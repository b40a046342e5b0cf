#pragma once
// Update packages in the layouts the update screen installs. Type 1 is the patch database itself;
// the others are zip archives whose non-ASCII entry names are stored in GB18030.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bankmaker {

using NamedBytes = std::pair<std::string, std::string>;  // entry name (UTF-8), contents

// Type 3: the pictures at the top level of the archive.
bool writePictureArchive(const std::filesystem::path& zip, const std::vector<NamedBytes>& pictures,
                         std::string* error = nullptr);

// Type 6: "<value>.db" and, when given, the picture archive as "ImgDir_<value>.zip".
bool writeFullBankPackage(const std::filesystem::path& zip, const std::string& value, const std::filesystem::path& bank,
                          const std::optional<std::filesystem::path>& pictureArchive, std::string* error = nullptr);

// Type 8: the patch database under patchName (which holds ".db") and the picture archive under
// archiveName (which holds ".zip").
bool writePatchWithPicturesPackage(const std::filesystem::path& zip, const std::string& patchName,
                                   const std::filesystem::path& patch, const std::string& archiveName,
                                   const std::filesystem::path& pictureArchive, std::string* error = nullptr);

// A hostile package for tests: the archive with the stored CRC-32 of entry index (in archive
// order) changed, so that this entry unpacks to its end and then fails its check.
bool breakEntryChecksum(const std::filesystem::path& zip, size_t index, std::string* error = nullptr);

std::optional<std::string> readFile(const std::filesystem::path& path);
bool writeFile(const std::filesystem::path& path, const std::string& bytes, std::string* error = nullptr);

}  // namespace bankmaker
