/*
 * Reads the lecture lists from the bundle, checks their shape, filters entries by subject and
 * opens the landscape player. readList runs the parsed JSON through usable, so every entry the
 * list views receive has a text "Title" and either a list "Childs" or a text "Download".
 */
#include "home/content/VideoLectures.h"

#include <fstream>
#include <iterator>

#include "core/net/ServerApi.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "home/content/MyMPMoviePlayerViewController.h"
#include "platform/os/Encoding.h"

namespace VideoLectures {

namespace {

// Groups nest as deep as the file does, but no deeper than this (a hostile file cannot exhaust
// the stack).
constexpr int kMaxDepth = 16;

// A group is copied with its entries replaced by their own checked list, one level deeper. A group
// at kMaxDepth is dropped whole, and so is an entry whose "Childs" is neither a list nor absent.
os::Value usable(const os::Value& list, int depth) {
    os::Value out = os::Value::array();
    for (const auto& e : list.items()) {
        if (!e.isObject() || !e["Title"].isString()) continue;
        if (e["Childs"].isArray()) {
            if (depth >= kMaxDepth) continue;
            os::Value group = e;
            group.set("Childs", usable(e["Childs"], depth + 1));
            out.push_back(std::move(group));
        } else if (e["Childs"].isNone() && e["Download"].isString()) {
            out.push_back(e);
        }
    }
    return out;
}

}  // namespace

os::Value readList(const std::string& resource) {
    auto path = QBHelper::rootDirectoryFilePath(resource, "");
    if (!path) return os::Value::array();
    std::ifstream in(*path, std::ios::binary);
    // A stream that failed to open yields empty text, which goes through the same parse check as
    // any other text.
    std::string text(std::istreambuf_iterator<char>(in), {});
    auto parsed = os::Value::parseJson(text);
    return parsed && parsed->isArray() ? usable(*parsed, 0) : os::Value::array();
}

bool isGroup(const os::Value& entry) { return entry["Childs"].isArray(); }

std::optional<std::string> subjectEName() {
    auto app = QBHelper::getAppdelegate();
    if (!app) return std::nullopt;
    const os::Value& name = app->userSession()["appInfo"]["EName"];
    if (!name.isString()) return std::nullopt;
    return name.str();
}

bool passesSubject(const os::Value& entry, const std::optional<std::string>& ename) {
    const os::Value& own = entry["AppEName"];
    // An "AppEName" that is present but is not text never passes.
    if (own.isNone()) return true;
    return ename && own.isString() && own.str() == *ename;
}

os::Value filtered(const os::Value& list, const std::optional<std::string>& ename) {
    os::Value out = os::Value::array();
    for (const auto& e : list.items())
        if (passesSubject(e, ename)) out.push_back(e);
    return out;
}

void playMovie(ui::ViewController& opener, const std::string& address) {
    auto player = std::make_shared<MyMPMoviePlayerViewController>(
        os::percentEncode(ServerApi::siteUrl(address), os::kUrlWhole));
    opener.presentViewController(player, true);
}

}  // namespace VideoLectures
