#pragma once
// Storyboards: named registries from a screen identifier to a factory, and the first screen.
// Each subsystem registers its screens at start-up; asking for an identifier nobody
// registered is an error (std::logic_error naming the storyboard and the identifier).
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {

class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    using Factory = std::function<ViewController::Ptr()>;
    static constexpr const char* kPhone = "MainStoryboard_iPhone";
    static constexpr const char* kPad = "MainStoryboard_iPad";

    // The storyboard of that name (made empty on first use).
    static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);
    // Forgets every registration (tests).
    static void resetAll();

    const std::string& name() const { return name_; }
    void registerScreen(const std::string& identifier, Factory factory);
    void setInitialScreen(const std::string& identifier);
    // The identifier of the first screen; empty when none is set.
    const std::string& initialScreen() const { return initial_; }
    bool hasScreen(const std::string& identifier) const;
    std::vector<std::string> identifiers() const;

    // A new controller for the identifier; it knows its storyboard and identifier.
    ViewController::Ptr instantiateViewControllerWithIdentifier(const std::string& identifier);
    ViewController::Ptr instantiateInitialViewController();
    // The same, as a screen class; a screen of another class is an error too.
    template <class T>
    std::shared_ptr<T> instantiate(const std::string& identifier) {
        auto vc = instantiateViewControllerWithIdentifier(identifier);
        auto t = std::dynamic_pointer_cast<T>(vc);
        if (!t) throw std::logic_error("storyboard \"" + name_ + "\": screen \"" + identifier + "\" is of another class");
        return t;
    }

    explicit Storyboard(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
    std::map<std::string, Factory> factories_;
    std::string initial_;
};

}  // namespace ui
