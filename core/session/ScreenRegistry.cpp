/*
 * Keeps two named storyboards, phone and pad, and makes and shows screens from them. Registration
 * always writes to both; lookups and instantiation use only the one that storyboardName picks for
 * the current idiom. An identifier that is not registered leads to showMissing's alert and a
 * MissingScreenViewController, which isStandIn recognises, so instantiateAs can skip a second
 * alert. Overlay controllers are owned by a file-local list that is pruned each time showOverlay
 * adds one.
 */
#include "core/session/ScreenRegistry.h"

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/QBNavViewController.h"
#include "core/session/ScreenKit.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

// What stands in for a screen nobody has provided yet.
class MissingScreenViewController : public ui::ViewController {
public:
    explicit MissingScreenViewController(std::string identifier) : identifier_(std::move(identifier)) {}
    void viewDidLoad() override {
        auto v = view();
        v->setBackgroundColor(ui::Color::whiteColor());
        // The label is inset 20 points on each side and names the storyboard in use and the
        // identifier that was asked for.
        auto label = v->add<ui::Label>(ui::Rect(20, 180, v->bounds().width() - 40, 80),
                                       ScreenRegistry::storyboardName() + "\n界面 \"" + identifier_ + "\" 尚未提供");
        label->setNumberOfLines(0);
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setIdentifier("missingScreen");
    }

private:
    std::string identifier_;
};

// The window takes only an overlay's view; this list holds the controllers so they outlive the
// call that shows them.
std::vector<ui::ViewController::Ptr>& overlays() {
    static std::vector<ui::ViewController::Ptr> list;
    return list;
}

std::shared_ptr<ui::Window> appWindow() {
    auto app = QBHelper::getAppdelegate();
    // Falls back to the key window when there is no delegate, unlike ScreenKit's helper, which
    // then gives nullptr.
    return app ? app->window() : ui::Window::keyWindow();
}

}  // namespace

std::string ScreenRegistry::storyboardName() {
    // Only the Pad idiom picks kPad; every other idiom, including an unknown one, picks kPhone.
    return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad ? ui::Storyboard::kPad
                                                                                                    : ui::Storyboard::kPhone;
}

std::shared_ptr<ui::Storyboard> ScreenRegistry::storyboard() { return ui::Storyboard::storyboardWithName(storyboardName()); }

void ScreenRegistry::registerScreen(const std::string& identifier, ui::Storyboard::Factory factory,
                                    ui::Storyboard::Factory padFactory) {
    ui::Storyboard::storyboardWithName(ui::Storyboard::kPhone)->registerScreen(identifier, factory);
    // Without a pad factory the pad storyboard makes the same screen as the phone one.
    ui::Storyboard::storyboardWithName(ui::Storyboard::kPad)->registerScreen(identifier, padFactory ? padFactory : factory);
}

void ScreenRegistry::setInitialScreen(const std::string& identifier) {
    for (const char* name : {ui::Storyboard::kPhone, ui::Storyboard::kPad})
        ui::Storyboard::storyboardWithName(name)->setInitialScreen(identifier);
}

// Looks only in the current idiom's storyboard.
bool ScreenRegistry::isRegistered(const std::string& identifier) { return storyboard()->hasScreen(identifier); }

void ScreenRegistry::showMissing(const std::string& identifier) {
    kit::alert("提示", "界面 \"" + identifier + "\" 尚未提供，无法打开。", {"确定"});
}

ui::ViewController::Ptr ScreenRegistry::instantiate(const std::string& identifier,
                                                    const std::shared_ptr<ui::Storyboard>& board) {
    auto b = board ? board : storyboard();
    if (b->hasScreen(identifier)) return b->instantiateViewControllerWithIdentifier(identifier);
    showMissing(identifier);
    return std::make_shared<MissingScreenViewController>(identifier);
}

ui::ViewController::Ptr ScreenRegistry::instantiateInitial() {
    auto b = storyboard();
    if (b->hasScreen(b->initialScreen())) return b->instantiateViewControllerWithIdentifier(b->initialScreen());
    // "first screen" names both an unset initial screen and one that was set but never registered.
    showMissing("first screen");
    return std::make_shared<MissingScreenViewController>("first screen");
}

bool ScreenRegistry::isStandIn(const ui::ViewController::Ptr& vc) {
    return dynamic_cast<MissingScreenViewController*>(vc.get()) != nullptr;
}

void ScreenRegistry::push(ui::ViewController& opener, const ui::ViewController::Ptr& vc) {
    // The opener may itself be a navigation controller; otherwise its enclosing one is used, and
    // with neither nothing is pushed.
    auto* nav = dynamic_cast<ui::NavigationController*>(&opener);
    if (!nav) nav = opener.navigationController();
    if (nav) nav->pushViewController(vc, true);
}

std::shared_ptr<ui::NavigationController> ScreenRegistry::presentWithBack(ui::ViewController& opener,
                                                                          const ui::ViewController::Ptr& vc,
                                                                          std::shared_ptr<ui::NavigationController> wrapper,
                                                                          std::function<void()> onBack) {
    if (!wrapper) wrapper = std::make_shared<QBNavViewController>();
    // Replaces any stack a passed-in wrapper already had, leaving vc as its only screen.
    wrapper->setViewControllers({vc});
    // The button ends up inside the wrapper's own item tree, so a strong capture would form a
    // cycle; once the wrapper is gone a tap does nothing.
    std::weak_ptr<ui::NavigationController> weak = wrapper;
    auto back = std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItem::Style::Bordered,
                                                    [weak, onBack](ui::BarButtonItem&) {
                                                        auto w = weak.lock();
                                                        if (!w) return;
                                                        // onBack is the dismissal's completion, so it runs
                                                        // after the animation, not on the tap.
                                                        w->dismissViewControllerAnimated(true, onBack);
                                                    });
    if (auto top = wrapper->topViewController()) top->navigationItem().setLeftBarButtonItem(back);
    opener.presentViewController(wrapper, true);
    return wrapper;
}

std::shared_ptr<ui::NavigationController> ScreenRegistry::presentModal(ui::ViewController& opener,
                                                                       const ui::ViewController::Ptr& vc) {
    auto wrapper = std::make_shared<QBNavViewController>(vc);
    opener.presentViewController(wrapper, true);
    return wrapper;
}

void ScreenRegistry::showOverlay(const ui::ViewController::Ptr& vc) {
    auto window = appWindow();
    if (!window) return;
    auto& list = overlays();
    // Controllers whose view never loaded or has left its window are dropped here, so a removed
    // overlay stays alive until the next call. The vc->view() below loads vc's view before it is
    // added.
    std::erase_if(list, [](const ui::ViewController::Ptr& o) { return !o->isViewLoaded() || !o->view()->window(); });
    window->addSubview(vc->view());
    list.push_back(vc);
}

void ScreenRegistry::makeRoot(const ui::ViewController::Ptr& vc, bool inNavigationController) {
    auto window = appWindow();
    if (!window) return;
    // The wrapper asked for is a plain NavigationController, not a QBNavViewController.
    window->setRootViewController(inNavigationController ? std::make_shared<ui::NavigationController>(vc) : vc);
}
