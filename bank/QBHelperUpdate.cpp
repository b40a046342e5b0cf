/*
 * Drives the question-bank update check for the current subject. downloadDBWithCancelBlock stores
 * the caller's blocks on the app's downSession and, when shouldQuery allows, getLibrary starts a
 * query whose reply reaches didQuery through one shared QueryDelegate. didQuery keeps the reply as
 * "jsonObject" and, on a zero status, updateAlert picks a dialog with chooseDialog from the
 * session flags and the list length; its accept button opens the update screen with what
 * packagesToHandOver gives. The "Syn" functions query on the calling thread, reading the subject
 * name and storing the reply on the main thread.
 */
#include "bank/QBHelperUpdate.h"

#include <filesystem>
#include <system_error>

#include "bank/UpdateSoftwareViewController.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "core/store/DBVersionDAO.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/ui/Image.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarItem.h"

namespace fs = std::filesystem;

// QBHelper as the query client's delegate.
class QBHelperUpdate::QueryDelegate : public SystemDelegate {
public:
    void didQuery(bool ok, const os::Value& json) override { QBHelperUpdate::didQuery(ok, json); }
    // Holds the client of the latest query; each getLibrary replaces it.
    std::shared_ptr<System> client;
};

std::shared_ptr<QBHelperUpdate::QueryDelegate> QBHelperUpdate::queryDelegate() {
    // One delegate for the whole process, made on first use.
    static auto d = std::make_shared<QueryDelegate>();
    return d;
}

namespace {

DownSession& downSession() { return QBHelper::getAppdelegate()->downSession(); }

std::int32_t bankBatch() { return DBVersionDAO().getMaxBatchID(); }

}  // namespace

void QBHelperUpdate::setDownSessionFlags(bool isFirstOpenMain, bool isEvenMore, bool isHavefileName, bool Main,
                                         bool isUpdateDB) {
    auto& s = downSession();
    s.set("isFirstOpenMain", isFirstOpenMain);
    s.set("isEvenMore", isEvenMore);
    s.set("isHavefileName", isHavefileName);
    s.set("Main", Main);
    s.set("isUpdateDB", isUpdateDB);
}

bool QBHelperUpdate::shouldQuery(const DownSession& s) {
    bool F = s.boolForKey("isFirstOpenMain"), E = s.boolForKey("isEvenMore"), H = s.boolForKey("isHavefileName"),
         M = s.boolForKey("Main"), U = s.boolForKey("isUpdateDB");
    // Example: Main false with a bank, and neither isEvenMore nor isUpdateDB, gives (true) &&
    // (false), so no query; Main true without isFirstOpenMain never queries.
    return (!M || F) && (E || !H || (M && F) || U);
}

void QBHelperUpdate::downloadDBWithCancelBlock(CancelBlock cancelBlock, CompleteBlock completeBlock, StopBlock stopBlock) {
    auto app = QBHelper::getAppdelegate();
    // Without a connection the blocks are not stored and nothing is queried.
    if (!kit::reachableOrAlert()) return;
    auto& s = app->downSession();
    // Stored before the query, since didQuery passes them on to updateAlert from the session.
    s.cacelBlock = std::move(cancelBlock);
    s.completeBlock = std::move(completeBlock);
    s.stopBlock = std::move(stopBlock);
    if (shouldQuery(s)) getLibrary();
}

void QBHelperUpdate::getLibrary() {
    const auto& s = downSession();
    std::int32_t batch = -1;
    // The bank's batch is sent only when a bank exists and is not being asked for again; otherwise
    // -1 goes.
    if (s.boolForKey("isHavefileName") && !s.boolForKey("isUpdateDB")) batch = bankBatch();
    auto d = queryDelegate();
    d->client = std::make_shared<System>();
    d->client->setDelegate(d);
    d->client->query(QBHelper::getSubjectEName(), batch);
}

void QBHelperUpdate::didQuery(bool ok, const os::Value& json) {
    if (!ok) {
        kit::alert("提示", kit::refusalOr(json, "没有任何信息"), {"确定"});
        return;
    }
    auto& s = downSession();
    // Stored even when the status is not zero.
    s.set("jsonObject", json);
    if (json["status"].intValue() != 0) {
        kit::toast(json["message"].stringValue());
        return;
    }
    bool E = s.boolForKey("isEvenMore"), F = s.boolForKey("isFirstOpenMain"), H = s.boolForKey("isHavefileName");
    // With Main set, as examineExam does, the reply is only stored and no dialog shows.
    if (!s.boolForKey("Main") && (E || F || !H)) updateAlert(s.cacelBlock, s.completeBlock, s.stopBlock, s);
}

QBHelperUpdate::Dialog QBHelperUpdate::chooseDialog(bool U, bool H, bool E, bool F, size_t n) {
    // Example: a bank present, no update flags and two packages gives None; no bank and one
    // package gives Download.
    if (n == 0 && !H) return Dialog::NoBank;
    if (n == 0) return E ? Dialog::UpToDate : Dialog::None;
    if (U || (!H && n == 1)) return Dialog::Download;
    if (E || F) return Dialog::Update;
    if (!H) return Dialog::Download;
    return Dialog::None;
}

os::Value QBHelperUpdate::packagesToHandOver(const os::Value& list, bool H, bool E, bool F) {
    // The list goes on unchanged unless there is no bank and it holds one package or neither
    // isEvenMore nor isFirstOpenMain is set.
    if (!(!H && (list.size() == 1 || (!E && !F)))) return list;
    // No bank yet: the newest full bank and the bank's packages the centre lists after it, in its
    // order (each patch applies to what the one before left), so the user starts on the current
    // bank. What comes before it is in the full bank already; application packages are not the
    // bank. Without a full bank there is nothing the patches could apply to.
    size_t full = list.size();
    // Trace: [6, 1, 6, 1, 4] gives full = 2 and hands over the last two bank packages; with no
    // type 6 full stays at the size and the result is empty.
    for (size_t i = 0; i < list.size(); ++i)
        if (list.at(i)["packe_type"].intValue() == 6) full = i;
    os::Value bank = os::Value::array();
    for (size_t i = full; i < list.size(); ++i)
        if (list.at(i)["packe_type"].intValue() != 4) bank.push_back(list.at(i));
    return bank;
}

void QBHelperUpdate::updateAlert(CancelBlock, CompleteBlock completeBlock, StopBlock stopBlock, const DownSession& session) {
    const os::Value& reply = session["jsonObject"];
    // A reply whose "update_list" is not an array counts as an empty list.
    os::Value list = reply["update_list"].isArray() ? reply["update_list"] : os::Value::array();
    bool U = session.boolForKey("isUpdateDB"), H = session.boolForKey("isHavefileName"), E = session.boolForKey("isEvenMore"),
         F = session.boolForKey("isFirstOpenMain");
    int status = static_cast<int>(reply["status"].intValue());

    std::string title, message, cancel, accept;
    switch (chooseDialog(U, H, E, F, list.size())) {
        case Dialog::None: return;
        case Dialog::UpToDate: kit::alert("提示", "该软件已是最新版本", {"确定"}); return;
        case Dialog::NoBank: kit::alert("提示", "该科目暂无题库，请稍后再试", {"确定"}); return;
        case Dialog::Download:
            title = "提示";
            message = os::Bundle::localizedString(U ? "againDwonDBMess" : "libraryDwonMess");
            cancel = "取消";
            // "继续下载" is offered whenever the subject's update folder already exists.
            accept = hasDownloadFolder() ? "继续下载" : (U ? "重下题库" : "下载");
            break;
        case Dialog::Update:
            title = os::Bundle::localizedString("alertTitle");
            message = getUpdateMess(list);
            cancel = "暂不更新";
            accept = "立即更新";
            break;
    }
    // The handler works on what held when the dialog was built. A bank asked for again is not
    // deleted here: the full bank replaces it once it has arrived whole and been checked, so a
    // stopped or failed download leaves the user the bank they had.
    kit::alert(title, message, {cancel}, {kit::AlertButton(accept, [list, completeBlock, stopBlock, status, H, E, F] {
                   auto board = ui::Storyboard::storyboardWithName(ui::Storyboard::kPhone);
                   auto screen = ScreenRegistry::instantiateAs<UpdateSoftwareViewController>(
                       UpdateSoftwareViewController::kIdentifier, board);
                   // Nothing shows if the screen cannot be made.
                   if (!screen) return;
                   screen->setUp({packagesToHandOver(list, H, E, F), completeBlock, stopBlock, status});
                   ScreenRegistry::showOverlay(screen);
               })});
}

os::Value QBHelperUpdate::getLibrarySyn() {
    std::string subject;
    // Only the subject name is read on the main thread; the query runs on the caller's thread.
    os::dispatch::syncOnMain([&] { subject = QBHelper::getSubjectEName(); });
    std::int32_t batch = isHavefileName() ? bankBatch() : -1;
    auto client = std::make_shared<System>();
    os::Value reply = client->querySyn(subject, batch);
    // An absent reply is returned as it is, without normalising.
    if (reply.isNone()) return reply;
    return System::normalizeUpdateList(std::move(reply));
}

void QBHelperUpdate::storeJsonObject(const os::Value& reply) {
    if (reply.isNone()) return;
    os::dispatch::syncOnMain([&] { downSession().set("jsonObject", reply); });
}

os::Value QBHelperUpdate::refreshJsonObject() {
    os::Value reply = getLibrarySyn();
    storeJsonObject(reply);
    return reply;
}

std::string QBHelperUpdate::getUpdateMess(const os::Value& updateList) {
    std::string text = "更新内容:";
    int i = 0;
    // Items are numbered from 1: two items give "更新内容:\n1:a\n2:b" and then the explanation; an
    // empty list gives the heading alone.
    for (const auto& item : updateList.items()) text += "\n" + std::to_string(++i) + ":" + item["update_content"].stringValue();
    if (i > 0) text += "\n" + os::Bundle::localizedString("upateExplanation");
    return text;
}

bool QBHelperUpdate::isHavefileName() {
    std::string value;
    os::dispatch::syncOnMain([&] { value = QBHelper::getSubjectEName(); });
    if (value.empty()) return false;
    // Looks for "<dbSavePath>/<Value>.db"; no subject means no bank.
    return isHavefile(QBHelper::dbSavePath() + "/" + value + ".db");
}

bool QBHelperUpdate::isHavefile(const std::string& path) {
    std::error_code ec;
    // A filesystem error reads as absent.
    return fs::exists(path, ec);
}

bool QBHelperUpdate::hasDownloadFolder() {
    std::string value = QBHelper::getSubjectEName();
    // The same "Update_<Value>" folder that removeLeftovers scans.
    return !value.empty() && isHavefile(QBHelper::getDirectory("/downloadCache/Update_" + value));
}

void QBHelperUpdate::initUITabBarItemImage(const std::vector<ui::TabBarItem*>* items, const os::Value& json) {
    if (!items) return;
    // Any non-empty "update_list" marks the tab as having updates waiting.
    bool waiting = !json["update_list"].empty();
    auto picture = [](const char* name) {
        auto image = ui::Image::imageNamed(name);
        return image ? image->withScale(2.0) : image;
    };
    for (auto* item : *items)
        if (item && item->tag == 3)
            item->setFinishedSelectedImage(picture("more_down@2x"), picture(waiting ? "more_up_new@2x" : "more_up@2x"));
}

void QBHelperUpdate::examineExam() {
    // The file check runs on the calling thread; only the session work hops to the main thread.
    bool exists = isHavefileName();
    // downSession belongs to the main thread.
    os::dispatch::mainAsync([exists] {
        auto& s = downSession();
        s.set("isUpdateDB", false);
        s.set("isHavefileName", exists);
        s.set("Main", true);
        // shouldQuery is not consulted here, and with isUpdateDB cleared the bank's batch is sent
        // whenever a bank exists.
        getLibrary();
    });
}
