/*
 * Supplies the functions that installSessionHooks hands to AbstractService, ui::ViewController and
 * BaseDAO, so those layers can call into the session without including it. Each function looks up
 * the application delegate, or the key window, when it runs and does nothing when it is absent.
 */
#include "core/session/SessionHooks.h"

#include "core/net/AbstractService.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/QBLogHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/SessionScreens.h"
#include "core/store/BaseDAO.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SidePanelController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace {

void forcedLogout() {
    auto app = QBHelper::getAppdelegate();
    // The stored user goes before the alert appears, so the session is already logged out while
    // the alert waits for an answer.
    if (app) app->userSession().erase("userInfo");
    // No cancel button: the single button is index 0 and carries the logout.
    kit::alert("警告", "您的帐号已被抢登！请重新登录", std::nullopt, {kit::AlertButton("确定", [] {
                   auto app = QBHelper::getAppdelegate();
                   if (!app) return;
                   // The side menu logs out only when evenMoreVC is an EvenMoreMenu.
                   if (auto menu = std::dynamic_pointer_cast<EvenMoreMenu>(app->evenMoreVC())) menu->userLogout();
                   auto login = ScreenRegistry::instantiate(LoginScreen::kIdentifier);
                   if (auto screen = std::dynamic_pointer_cast<LoginScreen>(login)) screen->setIsStolen(true);
                   if (auto window = app->window())
                       window->setRootViewController(std::make_shared<ui::NavigationController>(login));
               })});
}

// Adapts a HUD to the transport's ProgressOverlay, which closes it when the request ends.
class WindowHud : public ProgressOverlay {
public:
    explicit WindowHud(std::shared_ptr<ui::HUD> hud) : hud_(std::move(hud)) {}
    // Gone at once: the reply's screen follows straight away.
    void close() override { hud_->hide(false); }

private:
    std::shared_ptr<ui::HUD> hud_;
};

std::shared_ptr<ProgressOverlay> showProgress() {
    auto window = ui::Window::keyWindow();
    // Without a key window the transport gets a null overlay.
    if (!window) return nullptr;
    return std::make_shared<WindowHud>(kit::progress(*window));
}

// Navigation, tab bar and side panel controllers are skipped, so the screen they hold is counted
// on its own, not again through its container.
bool isContainer(const ui::ViewController& vc) {
    return dynamic_cast<const ui::NavigationController*>(&vc) || dynamic_cast<const ui::TabBarController*>(&vc) ||
           dynamic_cast<const ui::SidePanelController*>(&vc);
}

void pageView(ui::ViewController& vc, bool appearing) {
    if (isContainer(vc)) return;
    if (appearing)
        QBAppStatistics::pageviewStartWithViewController(vc);
    else
        QBAppStatistics::pageviewEndWithViewController(vc);
}

void countSqlError() {
    // One SQL failure adds one to the delegate's count, read and written back through its getter
    // and setter.
    if (auto app = QBHelper::getAppdelegate()) app->setSqlErrorNumber(app->SqlErrorNumber() + 1);
}

}  // namespace

void installSessionHooks() {
    AbstractService::setForcedLogoutHook(forcedLogout);
    AbstractService::setChunkCounter([](std::uint64_t bytes) { QBLogHelper::appendSize(bytes); });
    AbstractService::setTransferEndHook([] { QBLogHelper::flush(); });  // the totals, once per request
    AbstractService::setProgressPresenter(showProgress);
    ui::ViewController::setAppearanceHook(pageView);
    BaseDAO::setSqlErrorCounter(countSqlError);
}
