/*
 * Keeps one Storyboard per name in a process-wide map and turns registered factories into view
 * controllers. A name's storyboard is created on first lookup. Instantiation finds the factory,
 * calls it, and stamps the result with a weak link to its storyboard and its identifier. A missing
 * factory, a null result or an unset initial screen throws std::logic_error.
 */
#include "platform/ui/Storyboard.h"

namespace ui {

namespace {
std::map<std::string, std::shared_ptr<Storyboard>>& boards() {
    static std::map<std::string, std::shared_ptr<Storyboard>> b;
    return b;
}
}  // namespace

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name) {
    // operator[] inserts an empty pointer for a new name, which is filled in just below.
    auto& b = boards()[name];
    if (!b) b = std::make_shared<Storyboard>(name);
    return b;
}

void Storyboard::resetAll() {
    for (auto& [name, b] : boards()) {
        // Only the contents are cleared; the objects stay, so pointers held elsewhere remain valid
        // and see empty storyboards.
        b->factories_.clear();
        b->initial_.clear();
    }
}

// Registering an identifier again replaces its factory.
void Storyboard::registerScreen(const std::string& identifier, Factory factory) { factories_[identifier] = std::move(factory); }

void Storyboard::setInitialScreen(const std::string& identifier) { initial_ = identifier; }

bool Storyboard::hasScreen(const std::string& identifier) const { return factories_.count(identifier) != 0; }

std::vector<std::string> Storyboard::identifiers() const {
    std::vector<std::string> out;
    // Map order, so the identifiers come out sorted.
    for (auto& [id, f] : factories_) out.push_back(id);
    return out;
}

ViewController::Ptr Storyboard::instantiateViewControllerWithIdentifier(const std::string& identifier) {
    auto it = factories_.find(identifier);
    // A registered but empty factory counts as missing.
    if (it == factories_.end() || !it->second)
        throw std::logic_error("storyboard \"" + name_ + "\" has no screen \"" + identifier + "\"");
    ViewController::Ptr vc = it->second();
    if (!vc) throw std::logic_error("storyboard \"" + name_ + "\": the factory of \"" + identifier + "\" made nothing");
    // Weak, so a controller never keeps its storyboard alive; boards made by storyboardWithName
    // are owned by shared_ptr, as this needs.
    vc->storyboard_ = weak_from_this();
    vc->storyboardId_ = identifier;
    return vc;
}

ViewController::Ptr Storyboard::instantiateInitialViewController() {
    if (initial_.empty()) throw std::logic_error("storyboard \"" + name_ + "\" has no initial screen");
    return instantiateViewControllerWithIdentifier(initial_);
}

}  // namespace ui
