#include "platform/web/TreeWriter.h"

#include <algorithm>

#include "platform/os/Crypto.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace web {

std::optional<Assets::Picture> Assets::picture(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = pictures_.find(key);
    if (it == pictures_.end()) return std::nullopt;
    return it->second.picture;
}

std::optional<Assets::FontRef> Assets::font(const std::string& fileName) const {
    std::lock_guard lock(mutex_);
    auto it = fonts_.find(fileName);
    if (it == fonts_.end()) return std::nullopt;
    return it->second;
}

void Assets::beginTree() {
    std::lock_guard lock(mutex_);
    ++tree_;
}

std::string Assets::addImage(const std::shared_ptr<const ui::Image>& image) {
    if (!image) return "";
    auto known = keys_.find(image->id());
    std::string key;
    std::shared_ptr<const os::Data> bytes;
    if (known != keys_.end() && !known->second.image.expired()) {
        key = known->second.key;
    } else {
        // Once per picture object: the digest of its bytes (shared with it, not copied) as the key.
        bytes = image->sharedData();
        if (!bytes) return "";
        key =
            os::Crypto::sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())).substr(0, 32);
        keys_[image->id()] = {image, key};
    }
    std::lock_guard lock(mutex_);
    auto [it, added] = pictures_.try_emplace(key);
    if (added || !it->second.picture.bytes) {
        // Evicted while its picture object lived on: its bytes again.
        if (!bytes) bytes = image->sharedData();
        if (!bytes) return "";
        it->second.picture = Picture{std::move(bytes), image->format()};
        bytes_ += it->second.picture.bytes->size();
    }
    it->second.lastTree = tree_;
    return "/img/" + key;
}

void Assets::addFont(const ui::Font& font) {
    auto info = font.fileInfo();
    if (info.path.empty()) return;
    std::lock_guard lock(mutex_);
    // The file measured with now (a new resource folder may hold another copy of it).
    fonts_.insert_or_assign(info.path.filename().string(), FontRef{info.path, info.faceIndex});
}

void Assets::endTree() {
    std::vector<Picture> dropped;  // freed outside the lock
    {
        std::lock_guard lock(mutex_);
        if (bytes_ > bound_) {
            // The pictures of the last two trees stay; older ones go, least recently drawn first.
            std::vector<std::pair<std::uint64_t, std::string>> old;
            for (auto& [key, e] : pictures_)
                if (e.lastTree + 1 < tree_) old.emplace_back(e.lastTree, key);
            std::sort(old.begin(), old.end());
            for (auto& [tree, key] : old) {
                if (bytes_ <= bound_) break;
                auto it = pictures_.find(key);
                bytes_ -= it->second.picture.bytes->size();
                dropped.push_back(std::move(it->second.picture));
                pictures_.erase(it);
            }
        }
    }
    // Keys of picture objects that are gone are forgotten now and then.
    if (keys_.size() > 2 * pictures_.size() + 64)
        for (auto it = keys_.begin(); it != keys_.end();) it = it->second.image.expired() ? keys_.erase(it) : std::next(it);
}

namespace {

os::Value imageRef(const std::shared_ptr<const ui::Image>& img, const std::string& src) {
    return os::Value::object({{"id", static_cast<unsigned long long>(img->id())},
                              {"src", src},
                              {"size", os::Value::array({img->size().width, img->size().height})}});
}

}  // namespace

void TreeWriter::addFont(const ui::Font& font) {
    // A screen names few fonts, each many times: each goes to the assets once a tree.
    if (std::find(treeFonts_.begin(), treeFonts_.end(), font) != treeFonts_.end()) return;
    treeFonts_.push_back(font);
    assets_.addFont(font);
}

void TreeWriter::writeView(ui::View& view, os::Value& node) {
    view.describe(node);
    views_[view.viewId()] = view.weak_from_this();

    if (auto pattern = view.backgroundColor().patternImage()) {
        node.set("background", os::Value::object({{"pattern", imageRef(pattern, assets_.addImage(pattern))}}));
    }
    if (auto* iv = dynamic_cast<ui::ImageView*>(&view)) {
        // The same choice describe() made.
        auto src = assets_.addImage(iv->isHighlighted() && iv->highlightedImage() ? iv->highlightedImage() : iv->image());
        if (node["image"].isObject()) node.member("image").set("src", src);
    } else if (auto* b = dynamic_cast<ui::Button*>(&view)) {
        auto src = assets_.addImage(b->currentBackgroundImage());
        if (node["backgroundImage"].isObject()) node.member("backgroundImage").set("src", src);
    } else if (auto* l = dynamic_cast<ui::Label*>(&view)) {
        addFont(l->font());
    } else if (auto* f = dynamic_cast<ui::TextField*>(&view)) {
        addFont(f->font());
        if (f->isSecureTextEntry()) node.set("secure", true);
    } else if (auto* t = dynamic_cast<ui::TextView*>(&view)) {
        addFont(t->font());
    } else if (auto* h = dynamic_cast<ui::HUD*>(&view)) {
        addFont(h->look().labelFont);
        addFont(h->look().detailsLabelFont);
    } else if (auto* c = dynamic_cast<ui::TableViewCell*>(&view)) {
        node.set("selectionStyle", static_cast<int>(c->selectionStyle));
    } else if (auto* mv = dynamic_cast<ui::MovieView*>(&view)) {
        // The page plays the address as it can load it, never the app's own.
        node.erase("url");
        if (movieHook_) movieHook_(*mv, node);
    } else if (auto* wv = dynamic_cast<ui::WebView*>(&view)) {
        // The page itself is loaded by address; its scroll view is the iframe's own.
        node.erase("html");
        node.erase("baseURL");
        node.erase("url");
        ui::ScrollView& sv = wv->scrollView();
        node.set("scrollOffset", os::Value::array({sv.contentOffset().x, sv.contentOffset().y}));
        // The page keeps this much room around its content (a bar over its top), inside its scrolling.
        ui::EdgeInsets inset = sv.contentInset();
        node.set("contentInset", os::Value::array({inset.top, inset.left, inset.bottom, inset.right}));
        if (!sv.isScrollEnabled()) node.set("scrollEnabled", false);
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
    treeFonts_.clear();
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
