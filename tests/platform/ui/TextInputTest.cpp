// Text fields and text views take typing through one interface: the same delegate check, the
// same ranges in characters, each kind's own events.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Testing.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace t = ui::testing;

namespace {

// Logs what each kind's delegate hears; refuses any edit that would insert "x".
struct FieldWatcher : ui::TextFieldDelegate {
    std::vector<std::string>& log;
    explicit FieldWatcher(std::vector<std::string>& l) : log(l) {}
    bool shouldChangeCharactersInRange(ui::TextField&, ui::TextRange r, const std::string& s) override {
        log.push_back("should " + std::to_string(r.location) + "+" + std::to_string(r.length) + " '" + s + "'");
        return s != "x";
    }
    bool textFieldShouldReturn(ui::TextField&) override {
        log.push_back("return");
        return true;
    }
};

struct ViewWatcher : ui::TextViewDelegate {
    std::vector<std::string>& log;
    explicit ViewWatcher(std::vector<std::string>& l) : log(l) {}
    bool shouldChangeTextInRange(ui::TextView&, ui::TextRange r, const std::string& s) override {
        log.push_back("should " + std::to_string(r.location) + "+" + std::to_string(r.length) + " '" + s + "'");
        return s != "x";
    }
    void textViewDidChange(ui::TextView& tv) override { log.push_back("changed " + tv.text()); }
};

// A screen with one input of the kind asked for, its delegate logging.
class TextInputTest : public ::testing::Test {
protected:
    t::Environment env;
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::vector<std::string> log;
    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>(ui::Rect{10, 80, 200, 30});
    std::shared_ptr<ui::TextView> textView = std::make_shared<ui::TextView>(ui::Rect{10, 120, 300, 100});
    std::shared_ptr<FieldWatcher> fieldWatcher = std::make_shared<FieldWatcher>(log);
    std::shared_ptr<ViewWatcher> viewWatcher = std::make_shared<ViewWatcher>(log);

    void SetUp() override {
        env.show(screen);
        field->setDelegate(fieldWatcher);
        field->addTarget(ui::EditingChanged, [this](ui::Control&) { log.push_back("changed " + field->text()); });
        field->addTarget(ui::EditingDidEndOnExit, [this](ui::Control&) { log.push_back("end on exit"); });
        textView->setDelegate(viewWatcher);
        screen->view()->addSubview(field);
        screen->view()->addSubview(textView);
    }

    struct Kind {
        const char* name;
        ui::TextInput* input;
        std::vector<std::string> afterReturn;  // the log after the return key on "ab"
        std::string textAfterReturn;
    };
    std::vector<Kind> kinds() {
        return {{"field", field.get(), {"return", "end on exit"}, "ab"},
                {"text view", textView.get(), {"should 2+0 '\n'", "changed ab\n"}, "ab\n"}};
    }
};

}  // namespace

TEST_F(TextInputTest, FieldAndTextViewTakeTypingThroughTheSameChecks) {
    for (const auto& k : kinds()) {
        SCOPED_TRACE(k.name);
        ui::TextInput& in = *k.input;
        log.clear();

        // Typing takes the keyboard, then goes a character at a time, each asked and announced.
        t::type(in, "a安😀");
        EXPECT_TRUE(in.textInputView().isFirstResponder());
        EXPECT_TRUE(ui::Keyboard::isVisible());
        EXPECT_EQ(in.text(), "a安😀");
        EXPECT_EQ(log, (std::vector<std::string>{"should 0+0 'a'", "changed a", "should 1+0 '安'", "changed a安",
                                                 "should 2+0 '😀'", "changed a安😀"}));

        // The delegate can refuse; nothing changes and nothing is announced.
        log.clear();
        EXPECT_FALSE(in.insertText("x"));
        EXPECT_EQ(in.text(), "a安😀");
        EXPECT_EQ(log, (std::vector<std::string>{"should 3+0 'x'"}));

        // Ranges count characters: a range past the end stops there, one starting past it is refused.
        log.clear();
        EXPECT_TRUE(in.replaceRange({1, 99}, "b"));
        EXPECT_EQ(in.text(), "ab");
        EXPECT_EQ(log.front(), "should 1+2 'b'");
        EXPECT_FALSE(in.replaceRange({3, 0}, "c"));
        EXPECT_FALSE(in.replaceRange({SIZE_MAX, SIZE_MAX}, "c"));
        EXPECT_TRUE(in.replaceRange({2, SIZE_MAX}, ""));  // nothing to remove, still asked as typed
        EXPECT_EQ(in.text(), "ab");

        // The return key: each kind does what its keyboard does.
        log.clear();
        t::pressReturn(in);
        EXPECT_EQ(log, k.afterReturn);
        EXPECT_EQ(in.text(), k.textAfterReturn);

        // Deleting takes whole characters, however many bytes they hold.
        t::clearAndType(in, "词😀");
        EXPECT_TRUE(in.deleteBackward());
        EXPECT_EQ(in.text(), "词");
        EXPECT_TRUE(in.deleteBackward());
        EXPECT_FALSE(in.deleteBackward());
        EXPECT_EQ(in.text(), "");
        in.textInputView().resignFirstResponder();
    }
}

TEST_F(TextInputTest, AnInputThatWillNotTakeTheKeyboardIsNotTypedInto) {
    field->setEnabled(false);
    textView->setEditable(false);
    for (const auto& k : kinds()) {
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(k.input->takeKeyboard());
        EXPECT_THROW(t::type(*k.input, "a"), t::Failure);
        EXPECT_EQ(k.input->text(), "");
    }
    EXPECT_FALSE(ui::Keyboard::isVisible());
}

TEST(TextSplitTest, CharactersStartAtEveryByteThatContinuesNone) {
    struct Case {
        std::string text;
        std::vector<std::string> characters;
    };
    const Case cases[] = {
        {"", {}},
        {"a安😀", {"a", "安", "😀"}},
        // A stray continuation byte stays with the character before it, or stands first.
        {"a\x80"
         "b",
         {"a\x80", "b"}},
        {"\x80"
         "b",
         {"\x80", "b"}},
        // A lead byte cut short is a character of its own.
        {"\xE5"
         "b",
         {"\xE5", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::splitCharacters(c.text), c.characters);
        EXPECT_EQ(ui::characterCount(c.text), c.characters.size());
        if (c.characters.size() < 2) continue;
        std::string replaced = c.characters[0] + "-";
        for (size_t i = 2; i < c.characters.size(); ++i) replaced += c.characters[i];
        EXPECT_EQ(ui::replaceCharacters(c.text, {1, 1}, "-"), replaced);
    }
}

TEST_F(TextInputTest, SearchBarTypesThroughItsFieldAndCancelsInChinese) {
    struct Bar : ui::SearchBarDelegate {
        std::vector<std::string> heard;
        void textDidChange(ui::SearchBar&, const std::string& text) override { heard.push_back(text); }
        void searchBarCancelButtonClicked(ui::SearchBar&) override { heard.push_back("cancel"); }
    };
    auto bar = std::make_shared<ui::SearchBar>();
    auto d = std::make_shared<Bar>();
    bar->setDelegate(d);
    bar->setShowsCancelButton(true);
    screen->view()->addSubview(bar);
    t::type(*bar, "口语");
    EXPECT_EQ(bar->text(), "口语");
    t::tap("取消");
    EXPECT_EQ(d->heard, (std::vector<std::string>{"口", "口语", "cancel"}));
}

// A form rises for the keyboard as far as it needs to show the field being edited and its
// button; where both cannot show the field does. Moving between fields with the keyboard up
// reports it showing again, so the form follows.
TEST(KeyboardRoomTest, AFormRisesToShowTheEditedFieldAndItsButton) {
    t::Environment env;
    auto screen = std::make_shared<ui::ViewController>();
    env.show(screen);
    auto content = std::make_shared<ui::View>(ui::Rect{0, 64, 320, 416});
    screen->view()->addSubview(content);
    auto top = std::make_shared<ui::TextField>(ui::Rect{100, 20, 200, 36});
    auto middle = std::make_shared<ui::TextField>(ui::Rect{100, 80, 200, 36});
    auto bottom = std::make_shared<ui::TextField>(ui::Rect{100, 300, 200, 36});
    auto submit = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{20, 220, 280, 40});
    for (auto& v : {top->sharedSelf(), middle->sharedSelf(), bottom->sharedSelf(), submit->sharedSelf()})
        content->addSubview(v);
    ui::keepAboveKeyboard(content, submit);
    std::vector<std::string> heard;
    auto owner = std::make_shared<int>(0);
    ui::Keyboard::addObserver(owner, [&](const ui::KeyboardChange& c) {
        if (!c.finished) heard.push_back(c.showing ? "show" : "hide");
    });

    auto inWindow = [](ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    auto shows = [&](ui::View& v) {
        ui::Rect r = inWindow(v);
        return r.y() >= 64 && r.maxY() <= ui::Keyboard::frame().y();
    };
    struct Case {
        ui::TextField* field;
        bool buttonShows;
    };
    // Top to bottom: a tap on the first, then Tab, as the field below may lie under the keyboard
    // (a field the form has lifted out of its frame takes no touches until the keyboard goes down).
    for (const Case& c : {Case{top.get(), false}, Case{middle.get(), true}, Case{bottom.get(), true}}) {
        if (c.field == top.get())
            t::tap(*c.field);
        else
            t::pressTab();
        ASSERT_TRUE(c.field->isFirstResponder());
        EXPECT_TRUE(shows(*c.field)) << inWindow(*c.field).y();
        EXPECT_EQ(shows(*submit), c.buttonShows) << inWindow(*submit).maxY();
    }
    // The lifted form still takes taps where it shows: its button.
    bool pressed = false;
    submit->addTarget(ui::TouchUpInside, [&](ui::Control&) { pressed = true; });
    t::tap(*submit);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(bottom->isFirstResponder());
    EXPECT_EQ(heard, (std::vector<std::string>{"show", "show", "show"}));

    screen->view()->endEditing(true);
    EXPECT_EQ(content->bounds().y(), 0);
    EXPECT_EQ(heard.back(), "hide");
}

// The keyboard lies over the window while it is up: a control under it takes no finger, and a
// test that taps there fails naming the keyboard, as the page's keyboard panel takes the click.
TEST(KeyboardRoomTest, WhatLiesUnderTheKeyboardTakesNoTap) {
    t::Environment env;
    auto screen = std::make_shared<ui::ViewController>();
    env.show(screen);
    auto field = std::make_shared<ui::TextField>(ui::Rect{20, 100, 280, 36});
    auto send = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{20, 400, 280, 40});
    int sent = 0;
    send->addTarget(ui::TouchUpInside, [&](ui::Control&) { ++sent; });
    screen->view()->addSubview(field);
    screen->view()->addSubview(send);
    t::tap(*field);
    ASSERT_TRUE(ui::Keyboard::isVisible());
    EXPECT_NE(t::whyNotTappable(*send).find("under the keyboard"), std::string::npos) << t::whyNotTappable(*send);
    EXPECT_THROW(t::tap(*send), t::Failure);
    EXPECT_THROW(t::tapAt({160, 420}), t::Failure);
    EXPECT_EQ(sent, 0);
    screen->view()->endEditing(true);
    t::tap(*send);
    EXPECT_EQ(sent, 1);
}
