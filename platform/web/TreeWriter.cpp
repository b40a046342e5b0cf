#include "platform/web/TreeWriter.h"

#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace web {

std::shared_ptr<const ui::Image> Assets::image(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    if (auto it = current_.find(id); it != current_.end()) return it->second;
    if (auto it = previous_.find(id); it != previous_.end()) return it->second;
    return nullptr;
}

std::optional<Assets::FontRef> Assets::font(const std::string& fileName) const {
    std::lock_guard lock(mutex_);
    auto it = fonts_.find(fileName);
    if (it == fonts_.end()) return std::nullopt;
    return it->second;
}

void Assets::beginTree() { building_.clear(); }

void Assets::addImage(const std::shared_ptr<const ui::Image>& image) {
    if (image) building_.emplace(image->id(), image);
}

void Assets::addFont(const ui::Font& font) {
    auto info = font.fileInfo();
    if (info.path.empty()) return;
    std::lock_guard lock(mutex_);
    fonts_.emplace(info.path.filename().string(), FontRef{info.path, info.faceIndex});
}

void Assets::endTree() {
    std::unordered_map<std::uint64_t, std::shared_ptr<const ui::Image>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(previous_);
        previous_.swap(current_);
        current_.swap(building_);
    }
    // The dropped pictures go outside the lock.
}

namespace {

os::Value imageRef(const std::shared_ptr<const ui::Image>& img) {
    return os::Value::object({{"id", static_cast<unsigned long long>(img->id())},
                              {"size", os::Value::array({img->size().width, img->size().height})}});
}

}  // namespace

void TreeWriter::writeView(ui::View& view, os::Value& node) {
    view.describe(node);
    views_[view.viewId()] = view.weak_from_this();

    if (auto pattern = view.backgroundColor().patternImage()) {
        assets_.addImage(pattern);
        node.set("background", os::Value::object({{"pattern", imageRef(pattern)}}));
    }
    if (auto* iv = dynamic_cast<ui::ImageView*>(&view)) {
        // The same choice describe() made.
        assets_.addImage(iv->isHighlighted() && iv->highlightedImage() ? iv->highlightedImage() : iv->image());
    } else if (auto* b = dynamic_cast<ui::Button*>(&view)) {
        assets_.addImage(b->currentBackgroundImage());
    } else if (auto* l = dynamic_cast<ui::Label*>(&view)) {
        assets_.addFont(l->font());
    } else if (auto* f = dynamic_cast<ui::TextField*>(&view)) {
        assets_.addFont(f->font());
        if (f->isSecureTextEntry()) node.set("secure", true);
    } else if (auto* t = dynamic_cast<ui::TextView*>(&view)) {
        assets_.addFont(t->font());
    } else if (auto* h = dynamic_cast<ui::HUD*>(&view)) {
        assets_.addFont(h->labelFont);
        assets_.addFont(h->detailsLabelFont);
    } else if (auto* c = dynamic_cast<ui::TableViewCell*>(&view)) {
        node.set("selectionStyle", static_cast<int>(c->selectionStyle));
    } else if (auto* wv = dynamic_cast<ui::WebView*>(&view)) {
        // The page itself is loaded by address; its scroll view is the iframe's own.
        node.erase("html");
        node.erase("baseURL");
        node.erase("url");
        ui::ScrollView& sv = wv->scrollView();
        node.set("scrollOffset", os::Value::array({sv.contentOffset().x, sv.contentOffset().y}));
        if (!sv.backgroundColor().isClear() && !sv.backgroundColor().patternImage())
            node.set("pageBackground", ui::describeColor(sv.backgroundColor()));
        if (hook_) hook_(*wv, node);
        return;
    }

    const auto& subs = view.subviews();
    if (subs.empty()) return;
    os::Value children = os::Value::array();
    children.mutableItems().reserve(subs.size());
    for (auto& s : subs) {
        os::Value child;
        writeView(*s, child);
        children.push_back(std::move(child));
    }
    node.set("children", std::move(children));
}

os::Value TreeWriter::write(ui::Window& window, const std::vector<ui::View::Ptr>& kept, os::Value* keptOut) {
    window.layoutIfNeeded();
    views_.clear();
    assets_.beginTree();
    os::Value root;
    writeView(window, root);
    if (keptOut) {
        *keptOut = os::Value::array();
        for (auto& v : kept) {
            os::Value node;
            writeView(*v, node);
            keptOut->push_back(std::move(node));
        }
    }
    assets_.endTree();
    return root;
}

ui::View::Ptr TreeWriter::view(std::uint64_t id) const {
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : it->second.lock();
}

}  // namespace web
