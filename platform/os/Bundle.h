#pragma once
// The app bundle: the resource folder next to the binary ("resources/"), or the one the program
// sets (qbank --resources) or QBANK_RESOURCES; its information list and localized strings table.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/Value.h"

namespace os {

class Bundle {
public:
    static void setResourcePath(const std::filesystem::path& dir);
    static std::filesystem::path resourcePath();
    // Changes whenever setResourcePath is called: what was found in the folder may be remembered
    // until then.
    static std::uint64_t resourcePathVersion();
    // The file "<name>.<ext>" (or "<name>" when ext is empty) in the resource folder, if it exists.
    static std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& ext = "");

    // Keys of "Info.plist" in the resource folder ("CFBundleShortVersionString", "CFBundleVersion",
    // "CFBundleName", ...); None when absent.
    static Value infoValue(const std::string& key);
    static std::string shortVersion();
    static std::string buildVersion();
    // "Localizable.strings" ("key" = "value"; lines): the text for key, or the key itself.
    static std::string localizedString(const std::string& key);

    // The entries of a strings table in the phone's format: "key" = "value"; pairs, comments
    // (/* */ and //), escapes (\" \\ \n \t \r \Uxxxx). Nothing when the text is malformed.
    static std::optional<std::map<std::string, std::string>> parseStringsTable(std::string_view text);
};

}  // namespace os
