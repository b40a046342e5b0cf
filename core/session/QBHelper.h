#pragma once
// Helpers every subsystem shares: the application delegate and the chosen subject, the folders
// and files of the app home, a few interface and text helpers, and date texts.
//
// The chosen subject and its folders come from the subject holder (core/subject), readable from
// any thread; these helpers read it and make the folders. Only a subject whose "Value" is a safe
// name counts (SubjectHolder::isSafeName), and helpers whose path holds the Value give nothing
// while there is none.
#include <memory>
#include <optional>
#include <string>

#include "platform/os/Value.h"

namespace ui {
class Label;
class ScrollView;
class WebView;
}  // namespace ui
class AppDelegate;

class QBHelper {
public:
    // The application's delegate, the holder of the session; null while the application has none.
    // The session belongs to the main thread: other threads read the subject holder instead.
    static std::shared_ptr<AppDelegate> getAppdelegate();

    // The chosen subject ({"Key": display name, "Value": English name}): the user defaults'
    // "saveAppName" when it holds anything, else the session's; None when neither holds a subject
    // with a safe "Value". Any thread.
    static os::Value getQBAppName();
    // Its "Value", or the empty text. Any thread.
    static std::string getSubjectEName();

    // Paths. The caches root followed by suffix (nothing created).
    static std::string getDirectory(const std::string& suffix);
    // Creates the folder with its parents when nothing is at path; returns path.
    static std::string createDirectory(const std::string& path);
    static std::string dbSavePath();                                   // caches "/db"
    static std::optional<std::string> downloadCacheDirectory();        // caches "/downloadCache/<Value>"
    static std::optional<std::string> downloadCacheDirectoryUpdate();  // caches "/downloadCache/Update_<Value>"
    static std::optional<std::string> downloadUpdateDBImagePacket();   // ".../Update_<Value>/DBImagePacket"
    static std::string downloadSoftware();                             // caches "/downloadCache/iphone"
    static std::optional<std::string> imageSavePath();                 // caches "/imgcache/<Value>"
    static std::string learningRecordSavePath();                       // documents "/lr"
    static std::string lastLearningRecordSavePath();                   // documents "/la"
    static std::string recordSavePath();                               // documents "/yizuo"
    static std::string feedbackSavePath();                             // documents "/fb"
    static std::string headPortraitSavePath();                         // documents "/head"
    // The bundle's "orvan-config.plist" (the default settings).
    static std::optional<std::string> configPath();
    // The mobile-data totals: a writable copy under Library, seeded from the bundle's
    // "orvan-log.plist" when it is missing.
    static std::string logPath();
    // A bundle resource "<name>.<type>" ("<name>" when type is empty).
    static std::optional<std::string> rootDirectoryFilePath(const std::string& name, const std::string& type);

    // Files. Every entry of the archive below the folder (GB18030 names, existing files
    // overwritten); NO when the archive cannot be read or an entry would land outside the folder.
    static bool unZip(const std::string& archive, const std::string& folder);
    // Removes what is at target, then moves source there.
    static bool moveFileAtPath(const std::string& source, const std::string& target);
    static bool removeFile(const std::string& path);
    // Removes the chosen subject's bank.
    static bool removeLocaDB();

    // The device's link-layer address as "%02X:%02X:%02X:%02X:%02X:%02X", or nothing.
    static std::optional<std::string> macaddress();

    // Helvetica of fontSize, any number of lines, clear background, sized to the text wrapped
    // within maxWidth (origin kept). A missing text gives a zero size.
    static void setLabel(ui::Label& label, std::optional<std::string> text, double fontSize, double maxWidth);
    // The application's own page in the app store (a build setting).
    static void openItunes();
    // The question text size in points from the user default "fontSize".
    static double FontSize();

    // Runs one question-page function without arguments in a web view: 0 "userAnalysis",
    // 1 "userDisAnalysis", 2 "updateAnalysisImage", 3 "updateAnalysisImageR", 4 "updateFavImage",
    // 5 "updateFavImageR"; any other code evaluates an empty script.
    static void jsClickType(ui::WebView& webView, int jsType);
    // The same in whichever of the three web views lies where the scroll view is scrolled to (the
    // first whose x origin equals its horizontal offset); nothing when none does.
    static void jsClickType(ui::WebView* webView1, ui::WebView* webView2, ui::WebView* webView3,
                            const ui::ScrollView& myScrollView, int jsType);

    // Dates as "yyyy-MM-dd HH:mm:ss" in the local time zone.
    static std::optional<os::Date> dateFromString(const std::string& text);
    // {"week" (1 Sunday .. 7), "year", "month", "day", "hour", "min", "sec"}, local time.
    static os::Value getTimeProperty(os::Date date);
    // "刚刚", "<n>分钟前", "<n>小时前", "昨天", "<n>天前"; nothing beyond ten days or for a text
    // that does not parse; the empty text exactly on a bound.
    static std::optional<std::string> intervalSinceNow(const std::string& text);
    // The same against a given now (seconds since 1970).
    static std::optional<std::string> intervalSince(const std::string& text, double now);

    // The side-panel root: home screen "sidebar" in a navigation controller as centre, side menu
    // "evenmore" as left panel; kept in the delegate and made the window's root. unLogon: the new
    // home screen does not sign in automatically (a closed stolen sign-in screen builds it so).
    static void showMainVC(bool unLogon = false);
};
