#pragma once
// The screens by storyboard identifier, and the ways of showing them.
//
// Every subsystem registers its screens (once at start-up in the app, in each test for what it
// shows); registerScreen puts a screen into both idioms' storyboards. Screens are made from the
// storyboard of the device idiom, picked afresh each time: "MainStoryboard_iPad" on a pad,
// "MainStoryboard_iPhone" otherwise (also on a device that cannot tell its idiom).
//
// Asking for an identifier nobody has registered yet shows an error alert naming it and gives a
// stand-in screen that says the same, so a missing screen is never a blank one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

class ScreenRegistry {
public:
    static std::string storyboardName();
    static std::shared_ptr<ui::Storyboard> storyboard();

    // Registers the screen in both storyboards; a pad factory, when given, serves the pad.
    static void registerScreen(const std::string& identifier, ui::Storyboard::Factory factory,
                               ui::Storyboard::Factory padFactory = {});
    // Registers T, made new each time, under identifier (T's kIdentifier unless given).
    template <class T>
    static void add(const std::string& identifier = T::kIdentifier) {
        registerScreen(identifier, [] { return std::make_shared<T>(); });
    }
    // The first screen of both storyboards (it must be registered too).
    static void setInitialScreen(const std::string& identifier);
    static bool isRegistered(const std::string& identifier);

    // A new screen of the idiom's storyboard (or of board when given); for an identifier not
    // registered there, the error alert and a stand-in screen.
    static ui::ViewController::Ptr instantiate(const std::string& identifier,
                                               const std::shared_ptr<ui::Storyboard>& board = nullptr);
    // The same as a class; for a missing screen or one of another class, the error alert and null.
    template <class T>
    static std::shared_ptr<T> instantiateAs(const std::string& identifier,
                                            const std::shared_ptr<ui::Storyboard>& board = nullptr) {
        auto vc = instantiate(identifier, board);
        auto t = std::dynamic_pointer_cast<T>(vc);
        if (!t && !isStandIn(vc)) showMissing(identifier);
        return t;
    }
    // The storyboard's first screen, or a stand-in with the error alert when none is set.
    static ui::ViewController::Ptr instantiateInitial();

    // The five ways of showing a screen.
    // Push: animated, on the opener's navigation controller.
    static void push(ui::ViewController& opener, const ui::ViewController::Ptr& vc);
    // Modal with back: vc becomes the root of wrapper (a new QBNavViewController when null), whose
    // top item gets a left "返回" button (bordered) that dismisses the wrapper, animated, and then
    // calls onBack so the opener can forget it. Returns the wrapper (the opener's
    // currentModalViewController).
    static std::shared_ptr<ui::NavigationController> presentWithBack(
        ui::ViewController& opener, const ui::ViewController::Ptr& vc,
        std::shared_ptr<ui::NavigationController> wrapper = nullptr, std::function<void()> onBack = {});
    // Modal: inside a new QBNavViewController without a back button; the screen closes itself.
    static std::shared_ptr<ui::NavigationController> presentModal(ui::ViewController& opener,
                                                                  const ui::ViewController::Ptr& vc);
    // Overlay: the screen's view goes on top of the application window. The screen is kept alive
    // while its view is in the window.
    static void showOverlay(const ui::ViewController::Ptr& vc);
    // Root: the window's root view controller, inside a new navigation controller when asked.
    static void makeRoot(const ui::ViewController::Ptr& vc, bool inNavigationController);

    // Whether vc is the stand-in of a missing screen.
    static bool isStandIn(const ui::ViewController::Ptr& vc);
    // The error alert for a missing screen.
    static void showMissing(const std::string& identifier);
};
