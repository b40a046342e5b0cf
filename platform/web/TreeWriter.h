#pragma once
// The window's view tree as the page draws it: each view's describe() with its subviews under
// "children", front-most last. Pictures and fonts the tree names are registered in Assets, so
// the server hands out only what is on screen. A web view's page is not written (the page loads
// it by its own address, which the hook adds). Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/Value.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/MovieView.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace web {

// What the server may hand out for the tree: pictures by content, font files by name. A picture
// stays for as long as the page may still ask for it: those of the last two trees always, older
// ones until the cache outgrows its bound (least recently drawn first). Any thread.
class Assets {
public:
    explicit Assets(std::size_t pictureBytes = 64u << 20) : bound_(pictureBytes) {}

    struct Picture {
        std::shared_ptr<const os::Data> bytes;
        ui::Image::Format format = ui::Image::Format::Unknown;
    };
    // A picture by the key its address names ("/img/<key>").
    std::optional<Picture> picture(const std::string& key) const;
    struct FontRef {
        std::filesystem::path path;
        int faceIndex = 0;
    };
    std::optional<FontRef> font(const std::string& fileName) const;

    // Main thread, while writing a tree. addImage gives the picture's address (empty when it has
    // no bytes).
    void beginTree();
    std::string addImage(const std::shared_ptr<const ui::Image>& image);
    void addFont(const ui::Font& font);
    void endTree();

private:
    struct Entry {
        Picture picture;
        std::uint64_t lastTree = 0;
    };
    mutable std::mutex mutex_;
    std::size_t bound_;
    std::size_t bytes_ = 0;
    std::uint64_t tree_ = 0;
    std::unordered_map<std::string, Entry> pictures_;
    // Main thread: the content key of each picture object seen (pictures never change).
    struct Known {
        std::weak_ptr<const ui::Image> image;
        std::string key;
    };
    std::unordered_map<std::uint64_t, Known> keys_;
    std::map<std::string, FontRef> fonts_;
};

class TreeWriter {
public:
    explicit TreeWriter(Assets& assets) : assets_(assets) {}
    // Adds a web view's page to its node ("src", its scroll offset).
    using WebViewHook = std::function<void(const ui::WebView&, os::Value& node)>;
    void setWebViewHook(WebViewHook hook) { hook_ = std::move(hook); }
    // Gives a movie view's node the address the page plays ("src").
    using MovieViewHook = std::function<void(const ui::MovieView&, os::Value& node)>;
    void setMovieViewHook(MovieViewHook hook) { movieHook_ = std::move(hook); }

    // The tree of the window (laid out first). Views kept out of the window that the page keeps
    // drawn out of sight (web views whose pages must live on) are written into keptOut.
    os::Value write(ui::Window& window, const std::vector<ui::View::Ptr>& kept = {}, os::Value* keptOut = nullptr);

    // The views of the last tree, by id.
    ui::View::Ptr view(std::uint64_t id) const;
    bool contains(std::uint64_t id) const { return views_.count(id) != 0; }

private:
    void writeView(ui::View& view, os::Value& node);
    void addFont(const ui::Font& font);
    Assets& assets_;
    std::vector<ui::Font> treeFonts_;  // registered for the tree being written
    WebViewHook hook_;
    MovieViewHook movieHook_;
    std::unordered_map<std::uint64_t, std::weak_ptr<ui::View>> views_;
};

}  // namespace web
