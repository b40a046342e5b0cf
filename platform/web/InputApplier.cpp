#include "platform/web/InputApplier.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/WebView.h"

namespace web {

namespace {

ui::Point pointOf(const os::Value& e) { return {e["x"].doubleValue(), e["y"].doubleValue()}; }

template <class T>
std::shared_ptr<T> as(const ui::View::Ptr& v) {
    return std::dynamic_pointer_cast<T>(v);
}

// Whether the view and its ancestors are shown and take touches.
bool reachable(const ui::View& v) {
    for (const ui::View* p = &v; p; p = p->superview())
        if (!p->isInteractive()) return false;
    return v.window() != nullptr;
}

// Whether a finger could reach the view: shown, taking touches, and not covered where the finger
// is (its centre unless the event says): an alert over it takes the touch instead.
bool touchable(ui::Window& window, ui::View& v, const os::Value& e) {
    if (!reachable(v)) return false;
    ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
    ui::Point c{r.x() + r.width() / 2, r.y() + r.height() / 2};
    if (e["x"].isNumber() && e["y"].isNumber()) c = pointOf(e);
    ui::View* hit = window.hitTest(c);
    return hit && (hit == &v || hit->isDescendantOfView(&v) || v.isDescendantOfView(hit));
}

}  // namespace

bool InputApplier::tap(ui::Window& window, ui::Point p) { return window.deliverTap(p); }

bool InputApplier::longPress(ui::Window& window, ui::Point p) {
    ui::View* hit = window.hitTest(p);
    for (ui::View* v = hit; v; v = v->superview())
        for (auto& g : v->gestureRecognizers()) {
            if (g->kind() != ui::GestureRecognizer::Kind::LongPress || !g->shouldBegin()) continue;
            auto keep = g;
            g->deliver(ui::GestureState::Began, p);
            g->deliver(ui::GestureState::Ended, p);
            return true;
        }
    return false;
}

bool InputApplier::swipe(ui::Window& window, ui::Point p, unsigned direction) {
    ui::View* hit = window.hitTest(p);
    for (ui::View* v = hit; v; v = v->superview())
        for (auto& g : v->gestureRecognizers()) {
            auto* s = dynamic_cast<ui::SwipeGestureRecognizer*>(g.get());
            if (!s || !(s->direction & direction) || !s->shouldBegin()) continue;
            auto keep = g;
            s->deliver(ui::GestureState::Ended, p);
            return true;
        }
    // No recogniser took it: a table under the finger shows or hides a row's delete button.
    for (ui::View* v = hit; v; v = v->superview())
        if (auto* table = dynamic_cast<ui::TableView*>(v))
            return table->swipeRow(table->convertPointFromView(p, nullptr), direction);
    return false;
}

bool InputApplier::pageScrolled(const ui::View::Ptr& view, const os::Value& e) {
    auto wv = as<ui::WebView>(view);
    if (!wv) return false;
    // The page scrolled itself (the wheel, its keys, its own script): the web view's scroll view
    // takes the page's offset and content size, as the phone's does, so its delegate hears it.
    const char* const keys[] = {"x", "y", "width", "height"};
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const os::Value& n = e[keys[i]];
        if (!(n.isInt() || n.isReal()) || !std::isfinite(n.doubleValue())) return false;
        v[i] = n.doubleValue();
    }
    constexpr double kLargest = 1e7;  // far past any page; keeps a page's wild figures out of layout
    ui::ScrollView& sv = wv->scrollView();
    sv.setContentSize({std::clamp(v[2], 0.0, kLargest), std::clamp(v[3], 0.0, kLargest)});
    // A scroll view that does not scroll keeps the offset the app gave it (the renderer moves the
    // page back there, or its frame where no scrolling reaches); so does one the page agrees with.
    if (!sv.isScrollEnabled() || ui::Point{v[0], v[1]} == sv.contentOffset()) return true;
    ui::Point lo = sv.minimumOffset(), hi = sv.maximumOffset();
    sv.setContentOffset({std::clamp(v[0], lo.x, hi.x), std::clamp(v[1], lo.y, hi.y)});
    return true;
}

bool InputApplier::edit(const ui::View::Ptr& view, const os::Value& e) {
    auto* input = dynamic_cast<ui::TextInput*>(view.get());
    if (!input || !input->takeKeyboard()) return false;
    const std::uint64_t id = view->viewId();
    const std::int64_t seq = e["seq"].intValue();
    size_t start = static_cast<size_t>(std::max<std::int64_t>(0, e["start"].intValue()));
    size_t remove = static_cast<size_t>(std::max<std::int64_t>(0, e["remove"].intValue()));
    const std::string& insert = e["insert"].str();

    // The page's text still holds a refused edit unless it has taken the app's text since, or
    // the app has set the field's text itself meanwhile.
    auto it = shown_.find(id);
    if (it != shown_.end()) {
        std::string app;
        for (auto& c : it->second.characters)
            if (c.app) app += c.text;
        if (it->second.view.lock() != view || e["base"].intValue() >= it->second.lastRefusal || app != input->text()) {
            shown_.erase(it);
            it = shown_.end();
        }
    }
    bool refused = false;
    if (it == shown_.end()) {
        if (input->replaceRange({start, remove}, insert)) return true;
        refused = true;
        if (start > ui::characterCount(input->text())) return false;
        Shown s;
        s.view = view;
        for (auto& c : ui::splitCharacters(input->text())) s.characters.push_back({c});
        it = shown_.emplace(id, std::move(s)).first;
    }

    // The edit's range in the page's characters, then in the app's.
    auto& cells = it->second.characters;
    auto cellOfPageIndex = [&](size_t index) {
        size_t n = 0;
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].page && n++ == index) return i;
        return cells.size();
    };
    size_t pageLength = std::count_if(cells.begin(), cells.end(), [](auto& c) { return c.page; });
    if (start > pageLength) return false;
    remove = std::min(remove, pageLength - start);
    size_t from = cellOfPageIndex(start), to = cellOfPageIndex(start + remove);
    auto appCount = [&](size_t a, size_t b) {
        return static_cast<size_t>(std::count_if(cells.begin() + static_cast<long>(a), cells.begin() + static_cast<long>(b),
                                                 [](auto& c) { return c.app; }));
    };
    bool applied = !refused && input->replaceRange({appCount(0, from), appCount(from, to)}, insert);

    std::vector<Shown::Character> typed;
    for (auto& c : ui::splitCharacters(insert)) typed.push_back({c, true, applied});
    if (applied) {
        cells.erase(cells.begin() + static_cast<long>(from), cells.begin() + static_cast<long>(to));
    } else {
        // Refused: what it removed stays the app's only, what it typed is the page's only.
        for (size_t i = from; i < to; ++i) cells[i].page = false;
        it->second.lastRefusal = seq;
    }
    cells.insert(cells.begin() + static_cast<long>(from), typed.begin(), typed.end());
    std::erase_if(cells, [](auto& c) { return !c.page && !c.app; });
    if (std::all_of(cells.begin(), cells.end(), [](auto& c) { return c.page && c.app; })) shown_.erase(it);
    return applied;
}

bool InputApplier::apply(ui::Window& window, const os::Value& e) {
    const std::string& type = e["type"].str();
    if (type == "tap") return tap(window, pointOf(e));
    if (type == "longPress") return longPress(window, pointOf(e));
    if (type == "swipe") {
        const std::string& d = e["direction"].str();
        unsigned dir = 0;
        if (d == "right")
            dir = ui::SwipeRight;
        else if (d == "left")
            dir = ui::SwipeLeft;
        else if (d == "up")
            dir = ui::SwipeUp;
        else if (d == "down")
            dir = ui::SwipeDown;
        return dir && swipe(window, pointOf(e), dir);
    }

    auto view = lookup_(static_cast<std::uint64_t>(e["view"].intValue()));
    if (!view || view->window() != &window) return false;

    if (type == "edit") return edit(view, e);
    if (type == "focus") return view->isFirstResponder() || (touchable(window, *view, e) && view->becomeFirstResponder());
    if (type == "blur") return view->isFirstResponder() && view->resignFirstResponder();
    if (type == "return") {
        // Only the input holding the keyboard has a return key.
        auto* input = dynamic_cast<ui::TextInput*>(view.get());
        if (!input || !view->isFirstResponder()) return false;
        input->returnKey();
        return true;
    }
    if (type == "pageTap") {
        // The page had the click itself: only the recognisers hear it.
        if (!as<ui::WebView>(view) || !touchable(window, *view, e)) return false;
        return window.deliverTap(pointOf(e), true);
    }
    if (type == "pageScroll") return pageScrolled(view, e);
    if (type == "drag") {
        auto sv = as<ui::ScrollView>(view);
        if (!sv) return false;
        const std::string& phase = e["phase"].str();
        if (phase == "begin") return touchable(window, *sv, e) && sv->beginDrag();
        if (!sv->isDragging()) return false;
        if (phase == "move") return sv->moveBy({e["dx"].doubleValue(), e["dy"].doubleValue()});
        if (phase == "end") {
            sv->endDrag({e["vx"].doubleValue(), e["vy"].doubleValue()});
            return true;
        }
        return false;
    }
    if (!touchable(window, *view, e)) return false;
    if (type == "chooserCancel") {
        auto b = as<ui::ImagePickerButton>(view);
        if (!b) return false;
        b->chooserCancelled();
        return true;
    }
    if (type == "slide") {
        auto s = as<ui::Slider>(view);
        if (!s || !s->isEnabled()) return false;
        s->slideTo(e["value"].doubleValue());
        return true;
    }
    if (type == "segment") {
        auto s = as<ui::SegmentedControl>(view);
        auto i = e["index"].intValue();
        if (!s || !s->isEnabled() || i < 0 || static_cast<size_t>(i) >= s->numberOfSegments()) return false;
        s->tapSegment(static_cast<size_t>(i));
        return true;
    }
    if (type == "pick") {
        auto p = as<ui::PickerView>(view);
        int c = static_cast<int>(e["component"].intValue()), r = static_cast<int>(e["row"].intValue());
        if (!p || c < 0 || c >= p->numberOfComponents() || r < 0 || r >= p->numberOfRowsInComponent(c)) return false;
        p->pickRow(r, c);
        return true;
    }
    if (type == "date") {
        auto d = as<ui::DatePicker>(view);
        if (!d || !d->isEnabled()) return false;
        d->pickDate(os::Date{e["seconds"].doubleValue()});
        return true;
    }
    return false;
}

}  // namespace web
