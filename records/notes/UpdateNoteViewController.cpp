/*
 * Builds an edit panel over a dimmed full-screen backdrop and saves a changed text through a
 * MyNote request. The reply to that request arrives at didSetUserNoteByID. setUp must run before
 * the view loads, because viewDidLoad copies noteStr_ into the text view. show then places the
 * overlay and focuses the field. Every exit goes through close, which ends editing and then
 * removes the view.
 */
#include "records/notes/UpdateNoteViewController.h"

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"
#include "records/notes/NoteSession.h"

namespace {
// Border colour of the text view.
const ui::Color kOrange = ui::Color::rgb255(255, 140, 0);
}

void UpdateNoteViewController::setUp(Setup setup) {
    noteStr_ = std::move(setup.noteStr);
    unID_ = setup.unID;
    cacelBlock_ = std::move(setup.cacelBlock);
}

void UpdateNoteViewController::viewDidLoad() {
    auto v = view();
    v->setFrame(ui::Screen::bounds());
    v->setBackgroundColor(ui::Color::white(0, 0.5));
    // The backdrop's tap handler holds only a weak reference, so a tap after the controller is
    // gone does nothing.
    auto weak = weakSelf<UpdateNoteViewController>();
    // A tap beside the panel closes the keyboard: the dimmed backdrop's recogniser (a button
    // there would have its centre under the panel).
    auto background = v->add<ui::View>(v->bounds());
    background->setIdentifier("updateNoteBackdrop");
    background->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->hidekeyboard();
    }));

    // High enough that 取消 and 保存 stay above the keyboard the text view raises.
    auto panel = v->add<ui::View>(ui::Rect{ui::centredX(v->bounds().width(), 300), 30, 300, 230});
    panel->setBackgroundColor(ui::Color::whiteColor());
    panel->setCornerRadius(6);
    auto title = panel->add<ui::Label>(ui::Rect{10, 8, 280, 24}, "修改笔记");
    title->setFont(ui::Font::boldSystemFontOfSize(16));

    noteTextView_ = panel->add<ui::TextView>(ui::Rect{10, 40, 280, 140});
    noteTextView_->setIdentifier("updateNoteText");
    noteTextView_->setFont(ui::Font::fontWithName("Helvetica", 14));
    noteTextView_->setText(noteStr_);
    noteTextView_->setCornerRadius(6);
    noteTextView_->setBorderWidth(2);
    noteTextView_->setBorderColor(kOrange);

    auto cancel = panel->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{20, 188, 120, 34});
    cancel->setTitle("取消");
    cancel->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { cancelBtn(); });
    auto save = panel->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{160, 188, 120, 34});
    save->setTitle("保存");
    save->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { updateNote(); });
}

void UpdateNoteViewController::show() {
    // The text view is created in viewDidLoad, so focus is given only after the overlay has been
    // placed.
    ScreenRegistry::showOverlay(shared_from_this());
    noteTextView_->becomeFirstResponder();
}

void UpdateNoteViewController::updateNote() {
    std::string text = noteTextView_->text();
    // An unchanged text closes with no request, even an empty one.
    if (text == noteStr_) return close();
    std::string bare = text;
    // Only plain spaces are stripped: "  " is refused, but a text made only of newlines or tabs
    // counts as non-empty and is sent.
    std::erase(bare, ' ');
    if (bare.empty()) {
        view()->endEditing(true);
        kit::toast("内容不能为空");
        return;
    }
    // Each save makes a new MyNote, held in myNoteBll_ so it outlives this call, and replaces any
    // earlier one.
    myNoteBll_ = std::make_shared<MyNote>();
    myNoteBll_->setDelegate(self<MyNoteDelegate>());
    // The question id is read from the session at save time, not when the overlay opened.
    myNoteBll_->setUserNoteByID(NoteSession::subject(), MyNote::noteBody(unID_, text),
                                os::Value(NoteSession::questionID()).intValue());
}

void UpdateNoteViewController::didSetUserNoteByID(bool ok, const os::Value& json) {
    if (!ok) {
        // The overlay stays with what was typed, to be saved again or cancelled.
        kit::toast("修改失败");
        return;
    }
    if (auto app = QBHelper::getAppdelegate()) {
        // Stores the saved text and the reply's "Message" under "noteText" and "noteID".
        app->userSession().set("noteText", noteTextView_->text());
        app->userSession().set("noteID", json["Message"].stringValue());
    }
    kit::toast("修改成功");
    // The callback runs before close, so the opener reacts while the overlay is still in place.
    if (cacelBlock_) cacelBlock_();
    close();
}

void UpdateNoteViewController::cancelBtn() { close(); }

void UpdateNoteViewController::hidekeyboard() { view()->endEditing(true); }

void UpdateNoteViewController::close() {
    // Ending editing first drops the keyboard before the view leaves its superview.
    view()->endEditing(true);
    view()->removeFromSuperview();
}
