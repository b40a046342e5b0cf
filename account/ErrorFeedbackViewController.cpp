/*
 * Two screens. The error report lets the user pick a category with four buttons, type into a text
 * view that starts with a grey hint, and submit. report builds the record from the choice, the
 * text, the session's app and user info and the database's batch id; a fresh Center posts it, and
 * didErrorfeedback answers with an alert. The records screen loads the user's reports into a table
 * through getSuggestion, shows a placeholder picture when there are none, and deletes one after
 * confirmation, reloading on success.
 */
#include "account/ErrorFeedbackViewController.h"

#include "account/AccountForm.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "core/store/DBVersionDAO.h"
#include "platform/os/Bundle.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"

using namespace accountform;

// ---- The error report

void ErrorFeedbackViewController::viewDidLoad() {
    setTitle("错题反馈");
    auto& v = form(*this);
    auto weak = weakSelf<ErrorFeedbackViewController>();
    caption(v, ui::Rect(20, 12, 280, 24), "请选择错误类型");
    // Builds one category button whose tag is its index. Its action calls isChooesClick with that
    // index, and the weak owner passed to button ties the action to the screen's life.
    auto category = [&](double x, double y, const std::string& title, const std::string& id, int tag) {
        auto b = button(v, ui::Rect(x, y, 135, 34), title, id, weak, [this, tag] { isChooesClick(tag); });
        b->setTag(tag);
        return b;
    };
    erratumBtn_ = category(20, 40, "试题有错字", "erratumBtn", 0);
    repeatBtn_ = category(165, 40, "试题重复了", "repeatBtn", 1);
    answerBtn_ = category(20, 80, "答案有误", "answerBtn", 2);
    othersBtn_ = category(165, 80, "其他", "othersBtn", 3);
    feedbackTextView_ = v.add<ui::TextView>(ui::Rect(20, 124, 280, 110));
    feedbackTextView_->setIdentifier("feedbackTextView");
    // The hint is real text, not a placeholder. textViewShouldBeginEditing removes it on the first
    // edit, and report treats text equal to kHint as empty.
    feedbackTextView_->setText(kHint);
    feedbackTextView_->setTextColor(ui::Color::grayColor());
    feedbackTextView_->setDelegate(self<ui::TextViewDelegate>());
    auto submit = button(v, ui::Rect(20, 246, 280, 40), "提交", "submitClick", weak, [this] { submitClick(); });
    ui::keepAboveKeyboard(v.sharedSelf(), submit);
    feedback_lab_ = v.add<ui::Label>(ui::Rect(20, 296, 280, 30));
    feedback_lab_->setIdentifier("feedback_lab");
    feedback_lab_->setText("查看我的反馈记录");
    feedback_lab_->setTextColor(ui::Color::rgb255(30, 100, 200));
    feedback_lab_->setUserInteractionEnabled(true);
    // The tap holds the screen weakly, so the label does not keep its screen alive.
    feedback_lab_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock()) self->toFeedbackRecord();
    }));
    // Colours the buttons once before any tap, from their initial selected states.
    showChosenCategory();
}

void ErrorFeedbackViewController::isChooesClick(int tag) {
    std::shared_ptr<ui::Button> three[] = {erratumBtn_, repeatBtn_, answerBtn_};
    // Example: tag 1 selects only repeatBtn_ among the three and also sets othersBtn_ selected;
    // tag 3 deselects all four. Any other tag changes nothing but still redraws.
    if (tag >= 0 && tag <= 2) {
        for (int i = 0; i < 3; ++i) three[i]->setSelected(i == tag);
        othersBtn_->setSelected(true);
    } else if (tag == 3) {
        for (auto& b : three) b->setSelected(false);
        othersBtn_->setSelected(false);
    }
    showChosenCategory();
}

void ErrorFeedbackViewController::showChosenCategory() {
    // "其他" looks chosen exactly when none of the first three is selected, whatever othersBtn_'s
    // own selected state is.
    const bool other = !erratumBtn_->isSelected() && !repeatBtn_->isSelected() && !answerBtn_->isSelected();
    const std::pair<ui::Button*, bool> looks[] = {{erratumBtn_.get(), erratumBtn_->isSelected()},
                                                  {repeatBtn_.get(), repeatBtn_->isSelected()},
                                                  {answerBtn_.get(), answerBtn_->isSelected()},
                                                  {othersBtn_.get(), other}};
    for (auto [b, chosen] : looks) {
        b->setBackgroundColor(chosen ? ui::Color::rgb255(30, 100, 200) : ui::Color::whiteColor());
        b->setTitleColor(chosen ? ui::Color::whiteColor() : ui::Color::rgb255(50, 79, 133));
        // The title colour is set for both the normal and the selected state, so only chosen
        // decides it, not the button's selected state.
        b->setTitleColor(chosen ? ui::Color::whiteColor() : ui::Color::rgb255(50, 79, 133), ui::StateSelected);
    }
}

bool ErrorFeedbackViewController::textViewShouldBeginEditing(ui::TextView& tv) {
    // The hint is cleared only on the first edit; later edits keep whatever the user typed.
    if (!isSelectText_) {
        tv.setText("");
        tv.setTextColor(ui::Color::blackColor());
        isSelectText_ = true;
    }
    return true;
}

// Keeps the text black after editing, including when it was left empty.
void ErrorFeedbackViewController::textViewDidEndEditing(ui::TextView& tv) { tv.setTextColor(ui::Color::blackColor()); }

std::optional<os::Value> ErrorFeedbackViewController::report() {
    std::string text = feedbackTextView_->text();
    if (text == kHint) text.clear();
    std::string category;
    // The first selected of the three wins, in this order. With none selected, an empty text or a
    // selected othersBtn_ stops with an alert; otherwise the category is "其他;".
    if (erratumBtn_->isSelected())
        category = "试题有错字;";
    else if (repeatBtn_->isSelected())
        category = "试题重复了;";
    else if (answerBtn_->isSelected())
        category = "答案有误;";
    else if (text.empty() || othersBtn_->isSelected()) {
        kit::alert(os::Bundle::localizedString("alertTitle"), "请填写您要提交的意见", {"OK"});
        return std::nullopt;
    } else
        category = "其他;";
    auto app = QBHelper::getAppdelegate();
    const os::Value appInfo = app->userSession()["appInfo"];
    const os::Value info = app->userSession()["userInfo"];
    DBVersionDAO versions;
    // Content joins the test id (empty without a current test), the largest batch id and the text,
    // e.g. "AllTestId:7/R/NBatchId:12/R/Nabc", which shownContent cuts back to "abc".
    os::Value r = os::Value::object({{"AppVersion", "iPhone版" + os::Bundle::infoValue("CFBundleVersion").stringValue()},
                                     {"Content", "AllTestId:" + (currentTest_ ? currentTest_->AllTestID.value_or("") : "") +
                                                     "/R/NBatchId:" + std::to_string(versions.getMaxBatchID()) + "/R/N" + text},
                                     {"StarNum", category},
                                     {"phone", ""}});
    // Keys whose value the session lacks are left out.
    if (appInfo["Name"].isString()) r.set("AppCName", appInfo["Name"]);
    if (appInfo["EName"].isString()) r.set("AppEName", appInfo["EName"]);
    if (info["UserName"].isString()) r.set("UserName", info["UserName"]);
    return r;
}

void ErrorFeedbackViewController::submitClick() {
    auto r = report();
    if (!r) return;
    // Validation comes first, so an incomplete report alerts even offline; reachability is checked
    // only for a report that would be sent.
    if (!kit::reachableOrAlert()) return;
    // Each submission gets a new Center; the previous one is dropped from centerBll_.
    centerBll_ = std::make_shared<Center>();
    centerBll_->setDelegate(self<CenterDelegate>());
    centerBll_->errorfeedback(r->toJson());
}

void ErrorFeedbackViewController::didErrorfeedback(bool ok, const os::Value& json) {
    // The alert shows for every reply. The screen pops only on success and only while it is still
    // on top, so a screen pushed in the meantime is not removed.
    kit::alert(os::Bundle::localizedString("alertTitle"), kit::failureText(json), {"OK"});
    if (ok)
        if (auto* nav = navigationController(); nav && nav->topViewController().get() == this)
            nav->popViewControllerAnimated(true);
}

void ErrorFeedbackViewController::toFeedbackRecord() {
    ScreenRegistry::push(*this, ScreenRegistry::instantiate(FeedbackRecordViewController::kIdentifier));
}

// ---- The records

void FeedbackRecordViewController::viewDidLoad() {
    setTitle("反馈记录");
    auto& v = content(*this);
    tableView_ = v.add<ui::TableView>(v.bounds());
    tableView_->setIdentifier("feedbackRecordTable");
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());
    // Starts empty, so the table has no rows until the reply arrives.
    errfeedbackArr_ = os::Value::array();
    load();
}

void FeedbackRecordViewController::load() {
    centerBll_ = std::make_shared<Center>();
    centerBll_->setDelegate(self<CenterDelegate>());
    centerBll_->getSuggestion();
}

void FeedbackRecordViewController::didGetSuggestion(bool ok, const os::Value& json) {
    // A failed reply, a non-array "Body" or a list with no usable record all fall through to the
    // placeholder picture.
    if (ok && json["Body"].isArray()) {
        // A record not of four values is left out.
        os::Value rows = os::Value::array();
        for (const auto& r : json["Body"].items())
            if (r.isArray() && r.size() == 4) rows.push_back(r);
        errfeedbackArr_ = rows;
        tableView_->reloadData();
        if (!rows.empty()) return;
    }
    // The placeholder is created once, over the table's frame; later empty replies only bring it
    // to the front.
    if (noFeedback_) return tableView_->superview()->bringSubviewToFront(noFeedback_.get());
    noFeedback_ = tableView_->superview()->add<ui::ImageView>(tableView_->frame());
    noFeedback_->setIdentifier("center_nofeedback");
    noFeedback_->setImage(ui::Image::imageNamed("center_nofeedback"));
    noFeedback_->setBackgroundColor(ui::Color::whiteColor());
}

std::string FeedbackRecordViewController::shownContent(const std::string& content) {
    // Returns the text after the second 'N', or the whole content when there are fewer than two;
    // see the Content built by report.
    auto first = content.find('N');
    auto second = first == std::string::npos ? std::string::npos : content.find('N', first + 1);
    return second == std::string::npos ? content : content.substr(second + 1);
}

int FeedbackRecordViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(errfeedbackArr_.size());
}

std::shared_ptr<ui::TableViewCell> FeedbackRecordViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                       const ui::IndexPath& ip) {
    auto cell = tv.dequeueReusableCellWithIdentifier("feedbackRecord");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, "feedbackRecord");
    // In a record, [0] is the id that removeSuggestion sends, [1] is put before the shown part of
    // [2], and [3] follows "出自"; rows are numbered from 1.
    const os::Value& r = errfeedbackArr_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(std::to_string(ip.row + 1) + "." +
                              kit::shownText(r.at(1).stringValue() + shownContent(r.at(2).stringValue())));
    cell->textLabel().setFont(ui::Font::systemFontOfSize(15));
    cell->detailTextLabel().setText("出自" + kit::shownText(r.at(3).stringValue()));
    // A new delete button is made every time a cell is configured, reused or not, and it replaces
    // the accessory view; it captures its row by value.
    auto del = std::make_shared<ui::Button>(ui::Button::Type::Custom, ui::Rect(270, 0, 40, 40));
    del->setBackgroundImage(ui::Image::imageNamed("feedback_delect"));
    del->setTitle("删除");
    del->setTitleColor(ui::Color::rgb255(198, 40, 40));  // the picture is pale red: a dark red title reads on it
    del->setTag(ip.row);
    del->setIdentifier("delete" + std::to_string(ip.row));
    auto weak = weakSelf<FeedbackRecordViewController>();
    int row = ip.row;
    del->addTarget(weak, ui::TouchUpInside, [weak, row](ui::Control&) {
        if (auto self = weak.lock()) self->removeSuggestion(row);
    });
    cell->setAccessoryView(del);
    return cell;
}

void FeedbackRecordViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    // Selection only flashes; deletion goes through the accessory button.
    tv.deselectRowAtIndexPath(ip, true);
}

void FeedbackRecordViewController::removeSuggestion(int row) {
    // The row comes from a button made for an earlier list, so it is checked against the current
    // one.
    if (row < 0 || static_cast<size_t>(row) >= errfeedbackArr_.size()) return;
    // The id is read now, so the confirmed request removes the tapped record even if the list
    // reloads while the alert is up.
    std::string sid = errfeedbackArr_.at(static_cast<size_t>(row)).at(0).stringValue();
    auto weak = weakSelf<FeedbackRecordViewController>();
    kit::alert(os::Bundle::localizedString("alertTitle"), "您确定要删除吗？", {"取消"}, {kit::AlertButton("确定", [weak, sid] {
                   auto self = weak.lock();
                   if (!self || !kit::reachableOrAlert()) return;
                   self->centerBll_ = std::make_shared<Center>();
                   self->centerBll_->setDelegate(self->self<CenterDelegate>());
                   // The subject segment is the app name's "Value"; the new Center replaces any
                   // earlier one.
                   self->centerBll_->removeSuggestion(QBHelper::getQBAppName()["Value"].stringValue(), sid);
               })});
}

void FeedbackRecordViewController::didRemoveSuggestion(bool, const os::Value& json) {
    // Success is judged only by "Body" being 1, not by the ok flag; a success reloads the list
    // from the server.
    if (json["Body"].intValue() == 1) {
        kit::alert(os::Bundle::localizedString("alertTitle"), "删除成功", {"OK"});
        load();
    } else {
        kit::alert(os::Bundle::localizedString("alertTitle"), kit::failureText(json, "删除失败"), {"OK"});
    }
}
