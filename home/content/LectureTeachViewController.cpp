/*
 * Lists the subject's handout chapters and shows a handout in a web view. The web view lies under
 * the table in the same frame. A tap loads the chosen handout into the web view and hides the
 * table to reveal it. The handouts are read once, synchronously, when the view loads.
 */
#include "home/content/LectureTeachViewController.h"

#include "core/session/ScreenKit.h"
#include "home/content/BankHtml.h"
#include "platform/ui/TableViewCell.h"

void LectureTeachViewController::viewDidLoad() {
    auto v = view();
    const ui::Rect below = kit::contentFrame(*v);
    contentWebView_ = v->add<ui::WebView>(below);
    contentWebView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    contentWebView_->setIdentifier("contentWebView");
    // Added after the web view, so the table covers it until hidden.
    tableView_ = v->add<ui::TableView>(below);
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setIdentifier("LectureTableView");
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());

    // lectureArr_ is what the table shows; both start as the same full list.
    lectureAllArr_ = TeachHandoutDAO().getTeachHandoutList();
    lectureArr_ = lectureAllArr_;
    tableView_->reloadData();
}

int LectureTeachViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(lectureArr_.size()); }

std::shared_ptr<ui::TableViewCell> LectureTeachViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                     const ui::IndexPath& ip) {
    static const std::string kCell = "rankTableCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    // Uses the subtitle style, but only the main label is set: a missing chapter gives an empty
    // caption.
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    cell->textLabel().setText(lectureArr_.at(static_cast<size_t>(ip.row)).chapter.value_or(""));
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

void LectureTeachViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= lectureArr_.size()) return;
    const auto& handout = lectureArr_[static_cast<size_t>(ip.row)];
    // A handout without a file loads empty content. Doubled apostrophes are undone first.
    contentWebView_->loadHTMLString(unescapeBankHtml(handout.techFile.value_or("")), "", ui::WebPageForm::NoScript);
    // Nothing in this code shows the table again.
    tableView_->setHidden(true);
}
