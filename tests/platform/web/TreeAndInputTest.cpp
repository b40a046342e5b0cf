// The tree as the page gets it, and the page's input applied to the window in order.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Testing.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "platform/web/InputApplier.h"
#include "platform/web/TreeWriter.h"

namespace t = ui::testing;

namespace {

const os::Value* findNode(const os::Value& node, std::uint64_t id) {
    if (static_cast<std::uint64_t>(node["id"].intValue()) == id) return &node;
    for (auto& c : node["children"].items())
        if (auto* f = findNode(c, id)) return f;
    return nullptr;
}

struct Wheel : ui::PickerViewDataSource, ui::PickerViewDelegate {
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
    int numberOfRowsInComponent(ui::PickerView&, int) override { return 3; }
    std::string titleForRow(ui::PickerView&, int row, int) override { return "row " + std::to_string(row); }
};

// One screen with a view of each kind the input reaches.
class Screen : public ::testing::Test {
protected:
    t::Environment env;
    std::shared_ptr<ui::ViewController> vc = std::make_shared<ui::ViewController>();
    std::vector<std::string> log;
    std::shared_ptr<ui::Label> title = std::make_shared<ui::Label>(ui::Rect{10, 20, 200, 40}, "题目 title");
    std::shared_ptr<ui::Button> button = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{10, 70, 100, 40});
    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>(ui::Rect{10, 120, 200, 30});
    std::shared_ptr<ui::ScrollView> scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 160, 320, 100});
    std::shared_ptr<ui::Switch> toggle = std::make_shared<ui::Switch>(ui::Rect{10, 10, 0, 0});
    std::shared_ptr<ui::Slider> slider = std::make_shared<ui::Slider>(ui::Rect{100, 10, 200, 23});
    std::shared_ptr<ui::SegmentedControl> segments = std::make_shared<ui::SegmentedControl>(
        std::vector<std::string>{"a", "b", "c"});
    std::shared_ptr<ui::PickerView> picker = std::make_shared<ui::PickerView>(ui::Rect{0, 270, 320, 100});
    std::shared_ptr<Wheel> wheel = std::make_shared<Wheel>();
    std::shared_ptr<ui::View> pad = std::make_shared<ui::View>(ui::Rect{0, 380, 320, 50});
    std::shared_ptr<ui::View> hidden = std::make_shared<ui::View>(ui::Rect{0, 430, 320, 50});
    std::shared_ptr<ui::ImageView> image = std::make_shared<ui::ImageView>(
        ui::Image::fromPixels(2, 2, std::vector<std::uint8_t>(16, 200)));
    std::shared_ptr<ui::WebView> web = std::make_shared<ui::WebView>(ui::Rect{200, 380, 100, 50});

    void SetUp() override {
        env.show(vc);
        auto v = vc->view();
        button->setTitle("Go");
        button->addTarget(ui::TouchUpInside, [this](ui::Control&) { log.push_back("button"); });
        field->addTarget(ui::EditingChanged, [this](ui::Control&) { log.push_back("changed " + field->text()); });
        field->addTarget(ui::EditingDidEndOnExit, [this](ui::Control&) { log.push_back("return"); });
        scroll->setContentSize({320, 1000});
        toggle->addTarget(ui::ValueChanged, [this](ui::Control&) { log.push_back(toggle->isOn() ? "on" : "off"); });
        slider->addTarget(ui::ValueChanged, [this](ui::Control&) { log.push_back("slid"); });
        segments->setFrame({10, 50, 200, 30});
        segments->addTarget(ui::ValueChanged, [this](ui::Control&) { log.push_back("segment"); });
        picker->setDataSource(wheel);
        picker->setDelegate(wheel);
        pad->addGestureRecognizer(std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& g) {
            if (g.state() == ui::GestureState::Began) log.push_back("long press");
        }));
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>(
            [this](ui::GestureRecognizer&) { log.push_back("swiped left"); });
        swipe->direction = ui::SwipeLeft;
        pad->addGestureRecognizer(swipe);
        hidden->setHidden(true);
        hidden->addSubview(image);
        for (auto& s : {toggle->sharedSelf(), slider->sharedSelf(), segments->sharedSelf()}) scroll->addSubview(s);
        for (auto& s : {title->sharedSelf(), button->sharedSelf(), field->sharedSelf(), scroll->sharedSelf(),
                        picker->sharedSelf(), pad->sharedSelf(), hidden->sharedSelf(), web->sharedSelf()})
            v->addSubview(s);
        t::pump();
    }
};

}  // namespace

TEST_F(Screen, TheTreeHoldsEveryViewWithItsDrawableState) {
    web::Assets assets;
    web::TreeWriter writer(assets);
    writer.setWebViewHook([](const ui::WebView&, os::Value& node) { node.set("src", "/bundle/?qbpage=1.1"); });
    web->loadHTMLString("<p>big page</p>", "file:///bundle/");
    os::Value root = writer.write(env.window());

    EXPECT_EQ(root["kind"].str(), "Window");
    // Subviews in order, back to front.
    auto* screen = findNode(root, vc->view()->viewId());
    ASSERT_TRUE(screen);
    const auto& kids = (*screen)["children"].items();
    ASSERT_EQ(kids.size(), 8u);
    EXPECT_EQ(kids[0]["kind"].str(), "Label");
    EXPECT_EQ(kids[7]["kind"].str(), "WebView");

    // Text comes measured, in the font file it was measured in.
    auto* label = findNode(root, title->viewId());
    EXPECT_EQ((*label)["lines"].at(0)["text"].str(), "题目 title");
    EXPECT_GT((*label)["lines"].at(0)["width"].doubleValue(), 0);
    EXPECT_EQ((*label)["font"]["file"].str(), "wqy-microhei.ttc");
    auto font = assets.font("wqy-microhei.ttc");
    ASSERT_TRUE(font);
    EXPECT_TRUE(std::filesystem::exists(font->path));

    // A hidden view is there, hidden, with its subviews (an iframe inside keeps its page).
    auto* h = findNode(root, hidden->viewId());
    EXPECT_TRUE((*h)["hidden"].boolValue());
    auto* img = findNode(root, image->viewId());
    ASSERT_TRUE(img);
    // Pictures are served by their content's key.
    auto src = (*img)["image"]["src"].str();
    ASSERT_EQ(src.rfind("/img/", 0), 0u) << src;
    auto picture = assets.picture(src.substr(5));
    ASSERT_TRUE(picture);
    auto bytes = image->image()->data();
    EXPECT_EQ(*picture->bytes, *bytes);

    // A web view carries its page's address instead of its HTML, and no subviews.
    auto* w = findNode(root, web->viewId());
    EXPECT_FALSE(w->contains("html"));
    EXPECT_FALSE(w->contains("children"));
    EXPECT_EQ((*w)["src"].str(), "/bundle/?qbpage=1.1");
    EXPECT_EQ((*w)["scrollOffset"].at(1).doubleValue(), 0);

    // Only a view that recognises a long press says how long a finger rests for it: a press held
    // anywhere else stays a tap.
    EXPECT_EQ((*findNode(root, pad->viewId()))["longPress"].doubleValue(), 0.5);
    EXPECT_FALSE(findNode(root, button->viewId())->contains("longPress"));
    EXPECT_FALSE(screen->contains("longPress"));

    EXPECT_EQ(writer.view(field->viewId()), field);
    EXPECT_FALSE(writer.contains(999999));
}

// The page fetches pictures while trees keep coming: a picture stays served for as long as the
// page may ask for it, within the cache's bound.
TEST(Assets, APictureIsServedWhileThePageMayStillAskForIt) {
    auto picture = [](std::uint8_t shade) { return ui::Image::fromPixels(4, 4, std::vector<std::uint8_t>(64, shade)); };
    auto tree = [](web::Assets& assets, const std::vector<ui::Image::Ptr>& shown) {
        assets.beginTree();
        std::vector<std::string> keys;
        for (auto& p : shown) keys.push_back(assets.addImage(p).substr(5));
        assets.endTree();
        return keys;
    };
    auto a = picture(10);

    // Within the bound, quick updates do not take an older tree's picture away.
    web::Assets roomy;
    auto keyA = tree(roomy, {a})[0];
    for (std::uint8_t shade = 20; shade < 120; shade += 10) tree(roomy, {picture(shade)});
    EXPECT_TRUE(roomy.picture(keyA));
    // Keyed by content: the same pixels in another picture object are the same picture.
    EXPECT_EQ(tree(roomy, {picture(10)})[0], keyA);
    EXPECT_FALSE(roomy.picture("0123456789abcdef0123456789abcdef"));

    // Past the bound, the least recently drawn go, never those of the last two trees.
    web::Assets tight(1);
    keyA = tree(tight, {a})[0];
    auto keyB = tree(tight, {picture(20)})[0];
    EXPECT_TRUE(tight.picture(keyA));
    auto keyC = tree(tight, {picture(30)})[0];
    EXPECT_FALSE(tight.picture(keyA));
    EXPECT_TRUE(tight.picture(keyB));
    EXPECT_TRUE(tight.picture(keyC));
    // Shown again, a dropped picture is served again.
    EXPECT_EQ(tree(tight, {a})[0], keyA);
    EXPECT_TRUE(tight.picture(keyA));

    // A picture read from a file or data is served from its own bytes, not from a copy of them.
    auto read = ui::Image::imageWithData(*picture(40)->pngData());
    web::Assets fresh;
    auto keyRead = tree(fresh, {read})[0];
    ASSERT_TRUE(fresh.picture(keyRead));
    EXPECT_EQ(fresh.picture(keyRead)->bytes, read->sharedData());
}

TEST_F(Screen, InputIsAppliedInOrderAsFingerAndKeyboardWould) {
    web::Assets assets;
    web::TreeWriter writer(assets);
    writer.write(env.window());
    web::InputApplier input([&](std::uint64_t id) { return writer.view(id); });
    auto id = [](const std::shared_ptr<ui::View>& v) { return static_cast<long long>(v->viewId()); };
    // The screen around the web view listens for taps (a page's taps reach it too).
    vc->view()->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { log.push_back("screen tapped"); }));

    struct Step {
        os::Value event;
        bool applied;
        std::function<void()> check;
    };
    const std::vector<Step> steps = {
        {os::Value::object({{"type", "tap"}, {"x", 60}, {"y", 90}}), true, [&] { EXPECT_EQ(log.back(), "button"); }},
        // Typing: the field takes the keyboard, edits count characters.
        {os::Value::object({{"type", "edit"}, {"view", id(field)}, {"start", 0}, {"remove", 0}, {"insert", "ab"}}), true,
         [&] {
             EXPECT_TRUE(field->isFirstResponder());
             EXPECT_EQ(log.back(), "changed ab");
         }},
        {os::Value::object({{"type", "edit"}, {"view", id(field)}, {"start", 1}, {"remove", 1}, {"insert", "安c"}}), true,
         [&] { EXPECT_EQ(field->text(), "a安c"); }},
        {os::Value::object({{"type", "edit"}, {"view", id(field)}, {"start", 2}, {"remove", 5}, {"insert", ""}}), true,
         [&] { EXPECT_EQ(field->text(), "a安"); }},
        {os::Value::object({{"type", "edit"}, {"view", id(field)}, {"start", 9}, {"remove", 0}, {"insert", "x"}}), false,
         [&] { EXPECT_EQ(field->text(), "a安"); }},
        {os::Value::object({{"type", "return"}, {"view", id(field)}}), true, [&] { EXPECT_EQ(log.back(), "return"); }},
        {os::Value::object({{"type", "blur"}, {"view", id(field)}}), true, [&] { EXPECT_FALSE(field->isFirstResponder()); }},
        {os::Value::object({{"type", "focus"}, {"view", id(field)}}), true, [&] { EXPECT_TRUE(field->isFirstResponder()); }},
        // A drag moves the offset; the end lets it settle.
        {os::Value::object({{"type", "drag"}, {"view", id(scroll)}, {"phase", "move"}, {"dx", 0}, {"dy", 50}}), false, [] {}},
        {os::Value::object({{"type", "drag"}, {"view", id(scroll)}, {"phase", "begin"}}), true, [&] { EXPECT_TRUE(scroll->isDragging()); }},
        {os::Value::object({{"type", "drag"}, {"view", id(scroll)}, {"phase", "move"}, {"dx", 0}, {"dy", 120}}), true,
         [&] { EXPECT_EQ(scroll->contentOffset().y, 120); }},
        {os::Value::object({{"type", "drag"}, {"view", id(scroll)}, {"phase", "end"}, {"vx", 0}, {"vy", 0}}), true,
         [&] { EXPECT_FALSE(scroll->isDragging()); }},
        // Controls inside the scrolled view: a tap finds them where they are now.
        {os::Value::object({{"type", "tap"}, {"x", 40}, {"y", 160 + 10 + 13 - 120}}), true, [&] { EXPECT_NE(log.back(), "on"); }},
        {os::Value::object({{"type", "drag"}, {"view", id(scroll)}, {"phase", "begin"}}), true, [] {}},
        {os::Value::object({{"type", "drag"}, {"view", id(scroll)}, {"phase", "move"}, {"dx", 0}, {"dy", -120}}), true, [] {}},
        {os::Value::object({{"type", "drag"}, {"view", id(scroll)}, {"phase", "end"}}), true, [] {}},
        {os::Value::object({{"type", "tap"}, {"x", 40}, {"y", 160 + 10 + 13}}), true, [&] { EXPECT_EQ(log.back(), "on"); }},
        {os::Value::object({{"type", "slide"}, {"view", id(slider)}, {"value", 0.7}}), true,
         [&] {
             EXPECT_DOUBLE_EQ(slider->value(), 0.7);
             EXPECT_EQ(log.back(), "slid");
         }},
        {os::Value::object({{"type", "slide"}, {"view", id(slider)}, {"value", 4}}), true, [&] { EXPECT_DOUBLE_EQ(slider->value(), 1); }},
        {os::Value::object({{"type", "segment"}, {"view", id(segments)}, {"index", 2}}), true,
         [&] { EXPECT_EQ(segments->selectedSegmentIndex(), 2); }},
        {os::Value::object({{"type", "segment"}, {"view", id(segments)}, {"index", 3}}), false, [] {}},
        {os::Value::object({{"type", "pick"}, {"view", id(picker)}, {"component", 1}, {"row", 2}}), true,
         [&] { EXPECT_EQ(picker->selectedRowInComponent(1), 2); }},
        {os::Value::object({{"type", "pick"}, {"view", id(picker)}, {"component", 2}, {"row", 0}}), false, [] {}},
        {os::Value::object({{"type", "longPress"}, {"x", 100}, {"y", 400}}), true, [&] { EXPECT_EQ(log.back(), "long press"); }},
        {os::Value::object({{"type", "swipe"}, {"x", 100}, {"y", 400}, {"direction", "left"}}), true,
         [&] { EXPECT_EQ(log.back(), "swiped left"); }},
        {os::Value::object({{"type", "swipe"}, {"x", 100}, {"y", 400}, {"direction", "right"}}), false, [] {}},
        // A tap a web view's page took reaches the recognisers around it, only where it shows.
        {os::Value::object({{"type", "pageTap"}, {"view", id(web)}, {"x", 250}, {"y", 405}}), true,
         [&] { EXPECT_EQ(log.back(), "screen tapped"); }},
        {os::Value::object({{"type", "pageTap"}, {"view", id(web)}, {"x", 60}, {"y", 90}}), false, [] {}},
        {os::Value::object({{"type", "pageTap"}, {"view", id(button)}, {"x", 60}, {"y", 90}}), false, [] {}},
        // Views that are gone, hidden or of another kind take nothing.
        {os::Value::object({{"type", "slide"}, {"view", 999999}, {"value", 0.1}}), false, [] {}},
        {os::Value::object({{"type", "edit"}, {"view", id(title)}, {"start", 0}, {"insert", "x"}}), false, [] {}},
        {os::Value::object({{"type", "teleport"}, {"view", id(title)}}), false, [] {}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + ": " + steps[i].event.toJson());
        EXPECT_EQ(input.apply(env.window(), steps[i].event), steps[i].applied);
        steps[i].check();
    }

    // A control under a view that takes touches (an alert, say) cannot be reached.
    auto cover = std::make_shared<ui::View>(scroll->frame());
    vc->view()->addSubview(cover);
    EXPECT_FALSE(input.apply(env.window(), os::Value::object({{"type", "slide"}, {"view", id(slider)}, {"value", 0.2}})));
    EXPECT_FALSE(input.apply(env.window(), os::Value::object({{"type", "drag"}, {"view", id(scroll)}, {"phase", "begin"}})));
    cover->setUserInteractionEnabled(false);
    EXPECT_TRUE(input.apply(env.window(), os::Value::object({{"type", "slide"}, {"view", id(slider)}, {"value", 0.2}})));

    // A view that left the window takes nothing.
    segments->removeFromSuperview();
    EXPECT_FALSE(input.apply(env.window(), os::Value::object({{"type", "segment"}, {"view", id(segments)}, {"index", 0}})));
    hidden->setHidden(true);
    slider->setHidden(true);
    EXPECT_FALSE(input.apply(env.window(), os::Value::object({{"type", "slide"}, {"view", id(slider)}, {"value", 0.2}})));
}

// A sideways swipe over a table that no recogniser takes shows the row's delete button (or hides
// it), through the same input a finger sends; its tap deletes the row.
TEST_F(Screen, ASwipeOverATableRowShowsItsDeleteButton) {
    struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
        std::vector<std::string> items{"one", "two", "three"};
        int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items.size()); }
        std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
            auto cell = std::make_shared<ui::TableViewCell>();
            cell->textLabel().setText(items[ip.row]);
            return cell;
        }
        bool commitsEditingStyle() override { return true; }
        void commitEditingStyle(ui::TableView& tv, ui::TableViewCellEditingStyle, const ui::IndexPath& ip) override {
            items.erase(items.begin() + ip.row);
            tv.deleteRowsAtIndexPaths({ip});
        }
        std::string titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
            return "移除";
        }
    };
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 100, 320, 300});
    table->setDataSource(rows);
    table->setDelegate(rows);
    vc->view()->addSubview(table);
    t::pump();
    web::Assets assets;
    web::TreeWriter writer(assets);
    writer.write(env.window());
    web::InputApplier input([&](std::uint64_t id) { return writer.view(id); });
    auto swipe = [&](double y, const char* direction) {
        return input.apply(env.window(),
                           os::Value::object({{"type", "swipe"}, {"x", 200}, {"y", y}, {"direction", direction}}));
    };

    EXPECT_FALSE(swipe(100 + 44 * 3 + 20, "left"));  // no row there
    ASSERT_TRUE(swipe(100 + 44 + 20, "left"));
    EXPECT_TRUE(t::findByText("移除"));
    EXPECT_TRUE(swipe(100 + 44 + 20, "right"));
    EXPECT_FALSE(t::findByText("移除"));
    ASSERT_TRUE(swipe(100 + 44 + 20, "left"));
    writer.write(env.window());
    EXPECT_TRUE(input.apply(env.window(), os::Value::object({{"type", "tap"}, {"x", 300}, {"y", 100 + 44 + 20}})));
    EXPECT_EQ(rows->items, (std::vector<std::string>{"one", "three"}));
    EXPECT_FALSE(t::findByText("移除"));
}

// A paging view the finger left between pages, and a timed slide: the tree gives each as one
// animation (from, to, duration, curve) and the offset where it rests, so the page runs it by
// itself; the app's offsets and callbacks follow its own clock meanwhile, and the steps between
// leave the window unchanged (no tree a step). Once it rests the animation is gone.
TEST_F(Screen, AGlideAndASlideReachThePageAsOneAnimation) {
    struct Scrolls : ui::ScrollViewDelegate {
        std::vector<double> xs;
        void scrollViewDidScroll(ui::ScrollView& sv) override { xs.push_back(sv.contentOffset().x); }
    };
    auto scrolls = std::make_shared<Scrolls>();
    auto pager = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, 320, 100});
    pager->setPagingEnabled(true);
    pager->setContentSize({960, 100});
    pager->setDelegate(scrolls);
    vc->view()->addSubview(pager);
    web::Assets assets;
    web::TreeWriter writer(assets);
    writer.write(env.window());
    web::InputApplier input([&](std::uint64_t id) { return writer.view(id); });
    const long long id = static_cast<long long>(pager->viewId());
    auto node = [&] { return *findNode(writer.write(env.window()), pager->viewId()); };
    auto expectAnimation = [](const os::Value& a, double from, double to, double duration, double elapsed, const char* curve) {
        EXPECT_EQ(a["from"], os::Value::array({from, 0.0}));
        EXPECT_EQ(a["to"], os::Value::array({to, 0.0}));
        EXPECT_NEAR(a["duration"].doubleValue(), duration, 1e-9);
        EXPECT_NEAR(a["elapsed"].doubleValue(), elapsed, 1e-9);
        EXPECT_EQ(a["curve"].str(), curve);
    };

    // The glide: the app stays where the finger left until the deceleration's time is up.
    ASSERT_TRUE(input.apply(env.window(),
                            os::Value::object({{"type", "drag"}, {"view", id}, {"phase", "begin"}, {"x", 160}, {"y", 50}})));
    ASSERT_TRUE(input.apply(env.window(),
                            os::Value::object({{"type", "drag"}, {"view", id}, {"phase", "move"}, {"dx", 200}, {"dy", 0}})));
    ASSERT_TRUE(
        input.apply(env.window(), os::Value::object({{"type", "drag"}, {"view", id}, {"phase", "end"}, {"vx", 0}, {"vy", 0}})));
    os::Value gliding = node();
    EXPECT_TRUE(gliding["paging"].boolValue());
    EXPECT_EQ(pager->contentOffset().x, 200);
    EXPECT_EQ(gliding["boundsOrigin"], os::Value::array({320.0, 0.0})) << "the page rests where the glide ends";
    expectAnimation(gliding["animation"], 200, 320, ui::ScrollView::kDecelerationTime, 0, "decelerate");
    t::wait(0.1);
    expectAnimation(node()["animation"], 200, 320, ui::ScrollView::kDecelerationTime, 0.1, "decelerate");  // how far along
    t::wait(ui::ScrollView::kDecelerationTime - 0.1);
    os::Value resting = node();
    EXPECT_EQ(pager->contentOffset().x, 320);
    EXPECT_EQ(resting["boundsOrigin"], os::Value::array({320.0, 0.0}));
    EXPECT_FALSE(resting.contains("animation"));
    const auto glideId = gliding["animation"]["id"].intValue();

    // The slide: 2 points a millisecond, the first step at once.
    scrolls->xs.clear();
    std::vector<double> heard;
    env.window().clearDirty();
    pager->slideContentOffset({0, 0}, 2, 0.001, [&](double slid) { heard.push_back(slid); });
    EXPECT_TRUE(env.window().isDirty()) << "the page hears of the slide";
    EXPECT_TRUE(pager->isSliding());
    EXPECT_EQ(pager->contentOffset().x, 318);
    os::Value sliding = node();
    expectAnimation(sliding["animation"], 318, 0, 0.159, 0, "linear");
    EXPECT_NE(sliding["animation"]["id"].intValue(), glideId);
    EXPECT_FALSE(sliding.contains("boundsOrigin")) << "it rests at the origin";
    env.window().clearDirty();
    for (int k = 1; k <= 100; ++k) os::RunLoop::main().advance(0.001);
    EXPECT_FALSE(env.window().isDirty()) << "no tree for the steps";
    EXPECT_EQ(pager->contentOffset().x, 320 - 2 * 101);
    EXPECT_EQ(node()["animation"]["id"], sliding["animation"]["id"]) << "the same animation goes on";
    // A long wait lands where the clock says, with every step between heard.
    os::RunLoop::main().advance(0.1);
    EXPECT_FALSE(pager->isSliding());
    EXPECT_TRUE(env.window().isDirty()) << "the page hears that it rests";
    EXPECT_EQ(pager->contentOffset().x, 0);
    ASSERT_EQ(heard.size(), 160u);
    ASSERT_EQ(scrolls->xs.size(), 160u);
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i], 2.0 * static_cast<double>(i + 1));
        EXPECT_EQ(scrolls->xs[i], 320 - heard[i]);
    }
    EXPECT_FALSE(node().contains("animation"));

    // Stopped half way, it rests where it stopped; a slide to where it is ends at once.
    pager->slideContentOffset({320, 0}, 2, 0.001);
    t::wait(0.05);
    pager->stopSliding();
    EXPECT_EQ(pager->contentOffset().x, 102);
    t::wait(0.2);
    EXPECT_EQ(pager->contentOffset().x, 102);
    EXPECT_EQ(node()["boundsOrigin"], os::Value::array({102.0, 0.0}));
    EXPECT_FALSE(node().contains("animation"));
    heard.clear();
    pager->slideContentOffset({102, 0}, 2, 0.001, [&](double slid) { heard.push_back(slid); });
    EXPECT_EQ(heard, std::vector<double>{0});
    EXPECT_FALSE(pager->isSliding());
}

TEST_F(Screen, ATextViewTakesEditsThroughTheSamePathAsAField) {
    struct Refuses : ui::TextViewDelegate {
        bool shouldChangeTextInRange(ui::TextView&, ui::TextRange, const std::string& s) override { return s != "<b>"; }
    };
    auto notes = std::make_shared<ui::TextView>(ui::Rect{10, 380, 180, 40});
    auto refuses = std::make_shared<Refuses>();
    notes->setDelegate(refuses);
    vc->view()->addSubview(notes);
    web::Assets assets;
    web::TreeWriter writer(assets);
    writer.write(env.window());
    web::InputApplier input([&](std::uint64_t id) { return writer.view(id); });
    auto edit = [&](long long start, long long remove, const std::string& insert) {
        return input.apply(env.window(), os::Value::object({{"type", "edit"},
                                                            {"view", static_cast<long long>(notes->viewId())},
                                                            {"start", start},
                                                            {"remove", remove},
                                                            {"insert", insert}}));
    };
    EXPECT_TRUE(edit(0, 0, "笔记\n"));
    EXPECT_TRUE(notes->isFirstResponder());
    EXPECT_FALSE(edit(1, 0, "<b>"));  // the delegate's no holds for the page too
    EXPECT_FALSE(edit(4, 0, "x"));
    EXPECT_TRUE(edit(-5, 1, ""));  // a negative start counts from the beginning
    EXPECT_EQ(notes->text(), "记\n");
    EXPECT_TRUE(
        input.apply(env.window(), os::Value::object({{"type", "return"}, {"view", static_cast<long long>(notes->viewId())}})));
    EXPECT_EQ(notes->text(), "记\n\n");

    // A read-only text view takes no typing, nor a return key.
    notes->resignFirstResponder();
    notes->setEditable(false);
    EXPECT_FALSE(edit(0, 0, "x"));
    EXPECT_FALSE(
        input.apply(env.window(), os::Value::object({{"type", "return"}, {"view", static_cast<long long>(notes->viewId())}})));
    EXPECT_EQ(notes->text(), "记\n\n");
}

TEST_F(Screen, TheTreeCarriesOnlyTheNewestAlert) {
    std::function<int(const os::Value&)> alertsIn = [&](const os::Value& node) {
        int n = node["kind"].str() == "AlertView";
        for (auto& c : node["children"].items()) n += alertsIn(c);
        return n;
    };
    web::Assets assets;
    web::TreeWriter writer(assets);
    auto first = std::make_shared<ui::AlertView>("提示", "first", nullptr, "取消");
    auto second = std::make_shared<ui::AlertView>("提示", "second", nullptr, "确定");
    first->show();
    second->show();
    os::Value root = writer.write(env.window());
    EXPECT_EQ(alertsIn(root), 1);
    EXPECT_TRUE(findNode(root, second->viewId()));
    EXPECT_FALSE(writer.contains(first->viewId()));
    t::pressAlertButton("确定");
    root = writer.write(env.window());
    EXPECT_EQ(alertsIn(root), 1);
    EXPECT_TRUE(findNode(root, first->viewId()));
}

TEST_F(Screen, APageTapGivesTheViewsUnderItNoTouch) {
    web::Assets assets;
    web::TreeWriter writer(assets);
    writer.write(env.window());
    web::InputApplier input([&](std::uint64_t id) { return writer.view(id); });
    auto around = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { log.push_back("tapped around"); });
    around->setCancelsTouchesInView(false);
    vc->view()->addGestureRecognizer(around);
    struct Touches : ui::View {
        using ui::View::View;
        void touchesEnded(const ui::Touches&) override { ++ended; }
        int ended = 0;
    };
    auto inner = std::make_shared<Touches>(web->bounds());
    web->addSubview(inner);
    EXPECT_TRUE(input.apply(
        env.window(),
        os::Value::object({{"type", "pageTap"}, {"view", static_cast<long long>(web->viewId())}, {"x", 250}, {"y", 400}})));
    EXPECT_EQ(log, std::vector<std::string>{"tapped around"});
    EXPECT_EQ(inner->ended, 0) << "the page had the click";
}

// A page under a bar: the tree gives the page its room (the content inset), and the page's own
// scrolling comes back as its scroll view's offset and content size, which the delegate hears.
TEST_F(Screen, APageScrollingItselfMovesItsScrollView) {
    struct Heard : ui::ScrollViewDelegate {
        std::vector<double> offsets;
        void scrollViewDidScroll(ui::ScrollView& sv) override { offsets.push_back(sv.contentOffset().y); }
    };
    auto heard = std::make_shared<Heard>();
    ui::ScrollView& sv = web->scrollView();
    sv.setDelegate(heard);
    sv.setContentInset({64, 0, 0, 0});
    sv.setContentOffset({0, -64});
    web::Assets assets;
    web::TreeWriter writer(assets);
    os::Value root = writer.write(env.window());
    EXPECT_EQ((*findNode(root, web->viewId()))["contentInset"], os::Value::array({64.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ((*findNode(root, web->viewId()))["scrollOffset"], os::Value::array({0.0, -64.0}));
    EXPECT_TRUE((*findNode(root, web->viewId()))["scrollEnabled"].isNone()) << "scrolling, as by default";
    sv.setScrollEnabled(false);
    EXPECT_EQ((*findNode(writer.write(env.window()), web->viewId()))["scrollEnabled"], os::Value(false))
        << "the page is told to keep still (no scroll bars)";
    sv.setScrollEnabled(true);

    web::InputApplier input([&](std::uint64_t id) { return writer.view(id); });
    const long long id = static_cast<long long>(web->viewId());
    struct Case {
        const char* what;
        os::Value y, height;
        bool applied;
        double offsetAfter, heightAfter;  // the scroll view's (the web view is 50 high)
        long long view = 0;               // the web view unless set
    };
    const std::vector<Case> cases = {
        {.what = "the page scrolls 120 of its 400",
         .y = 120,
         .height = 400,
         .applied = true,
         .offsetAfter = 120,
         .heightAfter = 400},
        {.what = "past the end: the furthest it can go",
         .y = 9000,
         .height = 400,
         .applied = true,
         .offsetAfter = 350,
         .heightAfter = 400},
        {.what = "above the inset: its top", .y = -500, .height = 400, .applied = true, .offsetAfter = -64, .heightAfter = 400},
        {.what = "a size out of reason is held",
         .y = 120,
         .height = 1e12,
         .applied = true,
         .offsetAfter = 120,
         .heightAfter = 1e7},
        {.what = "a text is no figure", .y = "9", .height = 400, .applied = false, .offsetAfter = 120, .heightAfter = 1e7},
        {.what = "nor is a flag", .y = true, .height = 400, .applied = false, .offsetAfter = 120, .heightAfter = 1e7},
        {.what = "a missing height", .y = 10, .height = os::Value(), .applied = false, .offsetAfter = 120, .heightAfter = 1e7},
        {.what = "a view that is no web view",
         .y = 10,
         .height = 400,
         .applied = false,
         .offsetAfter = 120,
         .heightAfter = 1e7,
         .view = static_cast<long long>(scroll->viewId())},
    };
    heard->offsets.clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(input.apply(env.window(), os::Value::object({{"type", "pageScroll"},
                                                               {"view", c.view ? c.view : id},
                                                               {"x", 0},
                                                               {"y", c.y},
                                                               {"width", 100},
                                                               {"height", c.height}})),
                  c.applied);
        EXPECT_EQ(sv.contentOffset().y, c.offsetAfter);
        EXPECT_EQ(sv.contentSize().height, c.heightAfter);
    }
    EXPECT_EQ(heard->offsets, (std::vector<double>{120, 350, -64, 120}));
    EXPECT_EQ(scroll->contentOffset().y, 0);

    // Where the app then puts the page goes to the page by the tree.
    sv.setContentOffset({0, -64});
    EXPECT_EQ((*findNode(writer.write(env.window()), web->viewId()))["scrollOffset"], os::Value::array({0.0, -64.0}));

    // A page in a scroll view that does not scroll stays where the app put it, even before the
    // page's top (a captcha's picture): the page's report brings only its size.
    sv.setContentOffset({0, -70});
    sv.setScrollEnabled(false);
    EXPECT_TRUE(input.apply(
        env.window(),
        os::Value::object({{"type", "pageScroll"}, {"view", id}, {"x", 0}, {"y", 0}, {"width", 100}, {"height", 500}})));
    EXPECT_EQ(sv.contentOffset().y, -70);
    EXPECT_EQ(sv.contentSize().height, 500);
}

// Keys typed faster than the app answers: each edit counts in what the page shows, which still
// holds the characters the app refused until the page next takes the app's text.
TEST_F(Screen, FastTypingKeepsEveryCharacterTheFieldAccepts) {
    // Two digits at most, as the mock exam's count.
    struct Digits : ui::TextFieldDelegate {
        int asked = 0;
        bool shouldChangeCharactersInRange(ui::TextField& tf, ui::TextRange r, const std::string& s) override {
            ++asked;
            std::string after = ui::replaceCharacters(tf.text(), r, s);
            return after.size() < 3 && after.find_first_not_of("0123456789") == std::string::npos;
        }
    };
    auto digits = std::make_shared<Digits>();
    field->setDelegate(digits);
    web::Assets assets;
    web::TreeWriter writer(assets);
    writer.write(env.window());
    web::InputApplier input([&](std::uint64_t id) { return writer.view(id); });
    long long seq = 0;
    // The page's field as the browser edits it: keys go in at the end ('\b' deletes the last
    // character), each edit sent with the base of the text the page took last.
    auto typeAtOnce = [&](std::string& shown, const std::string& keys, long long base) {
        for (char k : keys) {
            os::Value e = os::Value::object(
                {{"type", "edit"}, {"view", static_cast<long long>(field->viewId())}, {"seq", ++seq}, {"base", base}});
            if (k == '\b') {
                if (shown.empty()) continue;
                shown.pop_back();
                e.set("start", static_cast<long long>(shown.size()));
                e.set("remove", 1);
                e.set("insert", "");
            } else {
                e.set("start", static_cast<long long>(shown.size()));
                e.set("remove", 0);
                e.set("insert", std::string(1, k));
                shown += k;
            }
            input.apply(env.window(), e);
        }
    };
    struct Case {
        const char* keys;
        const char* expected;
    };
    const Case cases[] = {
        {"3a9", "39"},  {"a39", "39"},   {"39a", "39"},  {"a3b9c", "39"}, {"394", "39"},
        {"x7\b\b", ""}, {"3x\b9", "39"}, {"3a\b\b", ""}, {"34\b5", "35"}, {"a\b3", "3"},
    };
    for (const Case& c : cases) {
        field->setText("");
        std::string shown;
        typeAtOnce(shown, c.keys, seq);
        EXPECT_EQ(field->text(), c.expected) << c.keys;
    }

    // Once the page has taken the app's text (its base passes the refusal), edits count in it.
    field->setText("");
    std::string shown;
    typeAtOnce(shown, "3a", seq);
    EXPECT_EQ(field->text(), "3");
    shown = field->text();
    typeAtOnce(shown, "9", seq);
    EXPECT_EQ(field->text(), "39");
    // An edit past the end of what the page shows is refused, and asks no one.
    int asked = digits->asked;
    EXPECT_FALSE(input.apply(env.window(), os::Value::object({{"type", "edit"},
                                                              {"view", static_cast<long long>(field->viewId())},
                                                              {"seq", ++seq},
                                                              {"base", 0},
                                                              {"start", 5},
                                                              {"remove", 0},
                                                              {"insert", "1"}})));
    EXPECT_EQ(digits->asked, asked);
}
