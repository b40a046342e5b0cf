#pragma once
// The question-bank download flow of QBHelper: the update-centre query, the choice of dialog,
// the hand-over to the update screen, the silent start-up check and the bank test.
//
// An entry point (home screen, side menu, settings, exam menu) sets the five flags of
// downSession ("isFirstOpenMain", "isEvenMore", "isHavefileName", "Main", "isUpdateDB") and
// calls downloadDBWithCancelBlock. Main thread only, except getLibrarySyn and storeJsonObject.
//
// The completion callback runs on the update screen's installation worker, with YES only when
// every package was installed. It may call getLibrarySyn (which blocks); it must not touch
// downSession or a screen itself: storeJsonObject and os::dispatch::syncOnMain hop to the main
// thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/net/System.h"
#include "platform/os/Value.h"

struct DownSession;
namespace ui {
class TabBarItem;
}

class QBHelperUpdate {
public:
    using CancelBlock = std::function<void()>;
    using CompleteBlock = std::function<void(bool)>;
    using StopBlock = std::function<void()>;

    // Sets the five entry flags of downSession.
    static void setDownSessionFlags(bool isFirstOpenMain, bool isEvenMore, bool isHavefileName, bool Main, bool isUpdateDB);

    // The one entry into the download flow once the flags are set: the network alert when
    // unreachable; otherwise the callbacks are stored and, when the flags ask for it, the
    // update centre is queried.
    static void downloadDBWithCancelBlock(CancelBlock cancelBlock, CompleteBlock completeBlock, StopBlock stopBlock);
    // Whether the flags of downSession ask for a query.
    static bool shouldQuery(const DownSession& session);

    // The asynchronous query for the chosen subject, from batch -1 when there is no bank or the
    // whole bank is asked for again, else from the bank's highest batch.
    static void getLibrary();
    // Its reply: stored as "jsonObject"; a refusal's message as a toast; the dialog unless this
    // is the silent start-up check.
    static void didQuery(bool ok, const os::Value& json);
    // Chooses and shows the dialog for the stored reply and the flags of session.
    static void updateAlert(CancelBlock cancelBlock, CompleteBlock completeBlock, StopBlock stopBlock,
                            const DownSession& session);
    // What the dialog chooses without showing it (tests and updateAlert). NoBank: nothing is
    // offered while the subject has no bank, which the user is told.
    enum class Dialog { None, UpToDate, NoBank, Download, Update };
    static Dialog chooseDialog(bool U, bool H, bool E, bool F, size_t n);
    // The packages handed to the update screen once the user accepts: without a bank (and with
    // one package, or offered by the download dialog) the newest full bank and the bank's packages
    // listed after it; otherwise the whole list.
    static os::Value packagesToHandOver(const os::Value& list, bool H, bool E, bool F);

    // Synchronous query on the calling thread, from the bank's highest batch or -1 without a
    // bank; the reply with "update_list" always an array, or None.
    static os::Value getLibrarySyn();
    // Stores a reply as "jsonObject" on the main thread (waits for it); None is not stored.
    static void storeJsonObject(const os::Value& reply);
    // What a completion does after an install: the query again, its reply stored; the reply.
    static os::Value refreshJsonObject();

    // "更新内容:" with one numbered line per package and the update explanation.
    static std::string getUpdateMess(const os::Value& updateList);

    // The chosen subject's bank file exists.
    static bool isHavefileName();
    static bool isHavefile(const std::string& path);
    // The subject's download folder, whether it exists (nothing is created).
    static bool hasDownloadFolder();

    // The pictures of the "more" tab (tag 3): a new mark while the reply lists packages.
    static void initUITabBarItemImage(const std::vector<ui::TabBarItem*>* items, const os::Value& json);

    // The silent start-up check, run on a detached thread when the side-panel root has loaded.
    static void examineExam();

private:
    class QueryDelegate;
    static std::shared_ptr<QueryDelegate> queryDelegate();
};
