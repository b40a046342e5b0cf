#pragma once
// Input from the page, applied to the window on the main thread, one event at a time, as a
// finger and the keyboard would deliver it on the phone:
//   {"type":"tap","x":..,"y":..}                 a tap at a window point (controls, rows, recognisers)
//   {"type":"longPress","x":..,"y":..}           {"type":"swipe","x":..,"y":..,"direction":"left"}
//   {"type":"edit","view":id,"start":n,"remove":n,"insert":"…","base":n}   text typed into a field or
//                                                text view (ui::TextInput; characters counted in code points)
//                                                in the text the page shows; "base": the input after which the
//                                                page last took the field's text from the app
//   {"type":"focus","view":id}  {"type":"blur","view":id}  {"type":"return","view":id}
//   {"type":"drag","view":id,"phase":"begin"|"move"|"end","dx":..,"dy":..,"vx":..,"vy":..}
//                                                a scroll view's offset moved by dx, dy; the flick speed at
//                                                the end; "x", "y" of the begin: where the finger went down
//   {"type":"pageTap","view":id,"x":..,"y":..}    a tap a web view's page took: the tap recognisers
//                                                around the web view see it (only where it shows)
//   {"type":"pageScroll","view":id,"x":..,"y":..,"width":..,"height":..}
//                                                a web view's page scrolled itself: its scroll view takes
//                                                the offset (past the content inset) and the content size
//   {"type":"slide","view":id,"value":v}  {"type":"segment","view":id,"index":i}
//   {"type":"pick","view":id,"component":c,"row":r}  {"type":"date","view":id,"seconds":s}
//   {"type":"chooserCancel","view":id}          a photo picker's file chooser closed without a file
//                                                (the file itself comes by POST /pick/<view id>)
// (The UI server itself takes "loaded" and "navigate" of web views' pages and "media" of movie
// views: {"type":"media","view":id,"event":"error","src":"<what it played>","error":"…"}.)
// An event whose view is gone, hidden or covered where the finger is, or that the view cannot
// take, is dropped (false).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/Value.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace web {

class InputApplier {
public:
    using ViewLookup = std::function<ui::View::Ptr(std::uint64_t id)>;
    explicit InputApplier(ViewLookup lookup) : lookup_(std::move(lookup)) {}

    bool apply(ui::Window& window, const os::Value& event);

private:
    bool tap(ui::Window& window, ui::Point p);
    bool longPress(ui::Window& window, ui::Point p);
    bool swipe(ui::Window& window, ui::Point p, unsigned direction);
    bool pageScrolled(const ui::View::Ptr& view, const os::Value& e);
    bool edit(const ui::View::Ptr& view, const os::Value& e);

    // What the page shows of a field since the app refused one of its edits, which the page keeps
    // showing until it next takes the app's text: the page's later edits count in that text.
    // Each character is shown by the page, held by the app, or both (a refused insertion is the
    // page's only, a refused deletion the app's only).
    struct Shown {
        struct Character {
            std::string text;
            bool page = true, app = true;
        };
        std::weak_ptr<ui::View> view;
        std::vector<Character> characters;
        std::int64_t lastRefusal = 0;  // the input that refused last
    };
    std::unordered_map<std::uint64_t, Shown> shown_;
    ViewLookup lookup_;
};

}  // namespace web
