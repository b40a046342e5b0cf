/*
 * Shows, inside a single row of the all-notes screen, the user's latest note on one question, or a
 * form to add one when there is none. setUp must come before the view loads, because viewDidLoad
 * builds the content from the given JSON. Adding, deleting and editing each go through MyNote or
 * the edit overlay. The add and delete replies, and a finished edit, rebuild or reshape the view.
 * The row height follows the divider's bottom edge, and the owning screen is asked to reload its
 * row unless isOne_ is set.
 */
#include "records/notes/MyNoteViewController.h"

#include <algorithm>
#include <set>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "records/notes/AllNoteViewController.h"
#include "records/notes/NoteBuilder.h"
#include "records/notes/NoteRows.h"
#include "records/notes/NoteSession.h"
#include "records/notes/UpdateNoteViewController.h"

namespace {

const ui::Color kStrip = ui::Color::rgb255(67, 67, 67);
const ui::Color kOrange = ui::Color::rgb255(255, 140, 0);

std::shared_ptr<ui::Button> addStripButton(ui::View& strip, const std::string& title, ui::Rect frame) {
    auto b = strip.add<ui::Button>(ui::Button::Type::Custom, frame);
    b->setTitle(title);
    b->setTitleColor(ui::Color::whiteColor());
    return b;
}

}  // namespace

void MyNoteViewController::setUp(Setup setup) {
    // The JSON and the weak link to the owning screen are read only once the view loads.
    json_ = std::move(setup.json);
    allNoteVC_ = std::move(setup.allNoteVC);
    isOne_ = setup.isOne;
}

void MyNoteViewController::viewDidLoad() {
    auto v = view();
    // A row of the list, as wide as the screen: its height is the row's, not the cell's.
    v->setAutoresizingMask(ui::AutoresizingNone);
    const double w = v->bounds().width();
    // The view is 200 tall at first. Its height does not change, and the row's real height comes
    // from rowHeight.
    v->setFrame({0, 0, w, 200});
    v->setBackgroundColor(ui::Color::whiteColor());
    auto weak = weakSelf<MyNoteViewController>();
    currentNote_ = Note();

    titleView_ = v->add<ui::View>(ui::Rect{0, 0, w, 30});
    titleView_->setBackgroundColor(kStrip);
    auto title = titleView_->add<ui::Label>(ui::Rect{10, 5, 200, 20}, "我的笔记");
    title->setTextColor(ui::Color::whiteColor());
    title->setFont(ui::Font::fontWithName("Helvetica", 14));

    contentView_ = v->add<ui::View>(ui::Rect{0, 30, w, 150});
    noteView_ = contentView_->add<ui::View>(ui::Rect{5, 5, w - 10, 100});
    noteView_->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
    timeLabel_ = noteView_->add<ui::Label>(ui::Rect{10, 4, w - 30, 16});
    timeLabel_->setFont(ui::Font::fontWithName("Helvetica", 12));
    timeLabel_->setTextColor(ui::Color::grayColor());
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);
    noteLabel_ = noteView_->add<ui::Label>(ui::Rect{10, 20, w - 30, 20});
    showOptionView_ = contentView_->add<ui::View>(ui::Rect{0, 110, w, 30});
    showOptionView_->setBackgroundColor(kStrip);
    showOptionBtn_ = addStripButton(*showOptionView_, "选项", {w - 60, 0, 60, 30});
    // The button handlers capture this. The weak pointer is passed only as the target owner for
    // addTarget.
    showOptionBtn_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { showOption(true); });
    optionsView_ = showOptionView_->add<ui::View>(ui::Rect{w - 180, 0, 120, 30});
    optionsView_->setBackgroundColor(kStrip);
    auto edit = addStripButton(*optionsView_, "编辑", {0, 0, 60, 30});
    edit->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { updateNote(); });
    auto remove = addStripButton(*optionsView_, "删除", {60, 0, 60, 30});
    remove->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { deleteNote(); });

    addNoteView_ = v->add<ui::View>(ui::Rect{0, 30, w, 135});
    noteTextView_ = addNoteView_->add<ui::TextView>(ui::Rect{10, 10, w - 20, 80});
    noteTextView_->setIdentifier("addNoteText");
    noteTextView_->setFont(ui::Font::fontWithName("Helvetica", 14));
    noteTextView_->setCornerRadius(6);
    noteTextView_->setBorderWidth(2);
    noteTextView_->setBorderColor(kOrange);
    noteTextView_->setText(kHint);
    noteTextView_->setTextColor(ui::Color::grayColor());
    noteTextView_->setDelegate(self<ui::TextViewDelegate>());
    auto add = addNoteView_->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{w - 110, 98, 100, 30});
    add->setTitle("添加笔记");
    add->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { addNote(); });

    logoView_ = v->add<ui::View>(ui::Rect{0, 180, w, 2});
    logoView_->setBackgroundColor(kStrip);
    buildContent();
}

void MyNoteViewController::buildContent() {
    // Only the last note in the array is shown. Earlier notes are read but not displayed.
    noteArray_ = NoteBuilder::getNoteArr(json_, 1, NoteSession::userID());
    if (noteArray_.empty()) {
        showAddForm();
    } else {
        isHaveNote_ = true;
        currentNote_ = noteArray_.back();
        unID_ = currentNote_.NID;
        titleView_->setHidden(false);
        contentView_->setHidden(false);
        addNoteView_->setHidden(true);
        timeLabel_->setText(currentNote_.noteTime.value_or(""));
        noteLabel_->setText(kit::shownText(currentNote_.noteStr.value_or("")));
        layoutNote();
    }
    askScreenToReload();
}

void MyNoteViewController::layoutNote() {
    const double w = view()->bounds().width();
    QBHelper::setLabel(*noteLabel_, noteLabel_->text(), 14, w - 30);
    noteLabel_->setTextColor(ui::Color::blackColor());
    // The grey area is at least 100 tall. For example, text ending at 60 gives 100, and text
    // ending at 130 gives 140. The strip then sits at 145–175, the content ends at 30 + 175 = 205,
    // and the divider sits at 210, so rowHeight returns 212.
    double area = std::max(100.0, noteLabel_->frame().maxY() + 10);
    noteView_->setFrame({5, 5, w - 10, area});
    showOptionView_->setFrame({0, noteView_->frame().maxY() + 5, w, 30});
    optionsView_->setHidden(true);
    contentView_->setFrame({0, 30, w, showOptionView_->frame().maxY()});
    logoView_->setFrame({0, contentView_->frame().maxY() + 5, w, 2});
}

void MyNoteViewController::showAddForm() {
    isHaveNote_ = false;
    titleView_->setHidden(true);
    contentView_->setHidden(true);
    addNoteView_->setHidden(false);
    const double w = view()->bounds().width();
    // The title is hidden, so the form moves up to the top. The divider sits at 135, so rowHeight
    // returns 137.
    addNoteView_->setFrame({0, 0, w, 135});
    logoView_->setFrame({0, addNoteView_->frame().maxY(), w, 2});
}

// Returns 0 before the view has loaded.
double MyNoteViewController::rowHeight() const { return logoView_ ? logoView_->frame().maxY() : 0; }

void MyNoteViewController::askScreenToReload() {
    // When isOne_ is set, no reload is asked for. Each change made through this view clears the
    // flag, so from then on changes are reported.
    if (isOne_) return;
    if (auto screen = allNoteVC_.lock()) screen->ownRowChanged();
}

// While the hint is showing, the typed text counts as empty, so the hint itself is never sent as a
// note.
std::string MyNoteViewController::typedText() const { return showingHint_ ? std::string() : noteTextView_->text(); }

void MyNoteViewController::showOption(bool fromButton) {
    if (fromButton)
        optionsView_->setHidden(!optionsView_->isHidden());
    else
        optionsView_->setHidden(true);
}

void MyNoteViewController::addNote() {
    std::string text = typedText();
    if (text.empty()) {
        kit::toast("笔记不能为空");
        return;
    }
    auto screen = allNoteVC_.lock();
    myNoteBll_ = std::make_shared<MyNote>();
    myNoteBll_->setDelegate(self<MyNoteDelegate>());
    // The question id comes from the owning screen when it is still alive, and otherwise from the
    // session. Either string is converted to an integer for the request.
    myNoteBll_->setUserNoteByID(NoteSession::subject(), MyNote::noteBody(0, text),
                                os::Value(screen ? screen->questionID() : NoteSession::questionID()).intValue());
}

void MyNoteViewController::didSetUserNoteByID(bool ok, const os::Value&) {
    if (!ok) {
        kit::toast("添加失败");  // the text stays, to be sent again
        return;
    }
    kit::toast("添加成功");
    auto screen = allNoteVC_.lock();
    myNoteBll_ = std::make_shared<MyNote>();
    myNoteBll_->setDelegate(self<MyNoteDelegate>());
    // After a successful add, the note is fetched again from the server rather than built locally,
    // so the view shows the stored note and its id.
    myNoteBll_->getMyNote(NoteSession::subject(), screen ? screen->questionID() : NoteSession::questionID());
}

void MyNoteViewController::didGetMyNote(bool ok, const os::Value& reply) {
    if (!ok) {
        kit::toast("笔记未能及时更新");
        return;
    }
    // Repeated entries are removed before buildContent picks the last note. The text box goes back
    // to showing the hint.
    json_ = MyNote::withoutRepeats(reply["Body"]);
    isOne_ = false;
    view()->endEditing(true);
    noteTextView_->setText(kHint);
    noteTextView_->setTextColor(ui::Color::grayColor());
    showingHint_ = true;
    buildContent();
}

void MyNoteViewController::deleteNote() {
    auto weak = weakSelf<MyNoteViewController>();
    kit::alert(os::Bundle::localizedString("alertTitle"), "您确定删除该笔记吗？", {"取消"}, {kit::AlertButton("确定", [weak] {
                   if (auto self = weak.lock()) {
                       self->myNoteBll_ = std::make_shared<MyNote>();
                       self->myNoteBll_->setDelegate(self->self<MyNoteDelegate>());
                       self->myNoteBll_->deleteUserNote(self->currentNote_.NID, NoteSession::subject());
                   }
               })});
}

void MyNoteViewController::didDeleteUserNote(bool ok, const os::Value&) {
    if (!ok) {
        kit::toast("删除失败");
        return;
    }
    // The session is told about the removal, and local state is emptied so that
    // buildContent-dependent fields match the add form shown next.
    NoteSession::noteDeleted(currentNote_.NID);
    kit::toast("删除成功");
    isOne_ = false;
    json_ = os::Value::array();
    noteArray_.clear();
    currentNote_ = Note();
    noteTextView_->setText(kHint);
    noteTextView_->setTextColor(ui::Color::grayColor());
    showingHint_ = true;
    showAddForm();
    if (auto screen = allNoteVC_.lock()) screen->setIsDelete(true);
    askScreenToReload();
}

void MyNoteViewController::updateNote() {
    auto vc = ScreenRegistry::instantiateAs<UpdateNoteViewController>(UpdateNoteViewController::kIdentifier);
    if (!vc) return;
    auto weak = weakSelf<MyNoteViewController>();
    // The id is captured now, so the finished edit can tell the session which note the new id
    // replaces.
    std::int64_t oldId = unID_;
    vc->setUp({.noteStr = noteLabel_->text(), .unID = unID_, .cacelBlock = [weak, oldId] {
                   if (auto self = weak.lock()) self->noteEdited(oldId);
               }});
    updateNoteVC_ = vc;
    vc->show();
}

void MyNoteViewController::noteEdited(std::int64_t oldId) {
    view()->endEditing(true);
    kit::toast("笔记修改成功");
    auto app = QBHelper::getAppdelegate();
    // The edited text and the new id are read from the user session's "noteText" and "noteID"
    // entries. An id of 0, or a missing app delegate, keeps the old id.
    std::string text = app ? app->userSession()["noteText"].stringValue() : std::string();
    std::int64_t newId = app ? app->userSession()["noteID"].intValue() : 0;
    if (newId == 0) newId = oldId;
    noteLabel_->setText(text);
    NoteSession::noteSaved(oldId, newId, text);
    currentNote_.NID = newId;
    currentNote_.noteStr = text;
    unID_ = newId;
    layoutNote();
    isOne_ = false;
    askScreenToReload();
}

void MyNoteViewController::textViewDidBeginEditing(ui::TextView& tv) {
    // Only the hint goes; what the user typed stays.
    if (showingHint_) {
        tv.setText("");
        showingHint_ = false;
    }
    tv.setTextColor(ui::Color::blackColor());
    tv.setBorderColor(kOrange);
    tv.setBorderWidth(2);
}

void MyNoteViewController::textViewDidEndEditing(ui::TextView& tv) {
    // The border thins to grey on leaving the box. It goes back to orange and width 2 when editing
    // begins again.
    tv.setBorderColor(ui::Color::grayColor());
    tv.setBorderWidth(1);
}
