/*
 * A three-tab hub. Tag 1 shows the wrong-answer orders, tag 2 the favourite subjects fetched
 * through MyFavorite, and tag 3 the local learning records. selectRecord takes currentRecordType_
 * from the tapped button's tag, restyles the buttons and fills recordArray_. rowsOfTab_ records
 * which tab those rows belong to, and numberOfRowsInSection returns 0 while it differs from the
 * current tab. Choosing an order requests its categories and pushes the category list. A favourite
 * opens its detail, and a record resumes on the answering screen.
 */
#include "records/study/MainLearningRecordViewController.h"

#include "core/net/ServerReply.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/ui/TableViewCell.h"
#include "records/study/ErrorRedoViewController.h"
#include "records/study/LearningRecordRestore.h"
#include "records/study/MyFavoritesDetailViewController.h"
#include "records/study/RecordRows.h"

using os::Value;

namespace {
// Height of the tab strip. The table starts this far below the content top.
constexpr double kTabHeight = 40;
}  // namespace

void MainLearningRecordViewController::viewDidLoad() {
    auto v = view();
    double w = v->bounds().width();
    btnView_ = v->add<ui::View>(kit::contentStrip(*v, kTabHeight));
    btnView_->setIdentifier("btnView");
    btnView_->setBackgroundColor(ui::Color::rgb255(50, 174, 255));
    btnView_->setAutoresizingMask(ui::FlexibleWidth);
    const char* titles[] = {"错题重做", "我的收藏", "学习记录"};
    std::shared_ptr<ui::Button>* buttons[] = {&redoBtn_, &myFavBtn_, &learnRecoBtn_};
    auto weak = weakSelf<MainLearningRecordViewController>();
    for (int i = 0; i < 3; ++i) {
        // Three equal buttons with 4-point margins. On a 320-wide view, button i sits at x =
        // 106.7·i + 4, is 98.7 wide and 32 high.
        auto b = btnView_->add<ui::Button>(ui::Button::Type::Custom, ui::Rect(w / 3 * i + 4, 4, w / 3 - 8, kTabHeight - 8));
        // Tags 1–3 are the values currentRecordType_ compares against.
        b->setTag(i + 1);
        b->setTitle(titles[i]);
        b->addTarget(weak, ui::TouchUpInside,
                     [this](ui::Control& sender) { selectRecord(dynamic_cast<ui::Button*>(&sender)); });
        *buttons[i] = b;
    }

    // Below the tabs.
    const ui::Rect below = kit::contentFrame(*v).inset({kTabHeight, 0, 0, 0});
    recordTableView_ = v->add<ui::TableView>(below);
    recordTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    recordTableView_->setIdentifier("recordTableView");
    recordTableView_->setDataSource(self<ui::TableViewDataSource>());
    recordTableView_->setDelegate(self<ui::TableViewDelegate>());

    nilLabel_ = v->add<ui::Label>(ui::Rect(20, below.y() + 40, w - 40, 40), "暂无记录");
    nilLabel_->setIdentifier("nilLabel");
    nilLabel_->setTextAlignment(ui::TextAlignment::Center);
    nilLabel_->setHidden(true);
    // Starts on tab 1. Because viewWillAppear re-selects the current tab, returning to this screen
    // keeps the last tab chosen.
    currentRecordType_ = 1;
}

void MainLearningRecordViewController::viewWillAppear(bool) {
    softName_ = QBHelper::getSubjectEName();
    // A null sender keeps the current tab. The subject name is refreshed first, since every tab's
    // rows depend on it.
    selectRecord(nullptr);
}

void MainLearningRecordViewController::selectRecord(ui::Button* sender) {
    if (sender) currentRecordType_ = sender->tag();
    for (auto& sub : btnView_->subviews()) {
        auto b = std::dynamic_pointer_cast<ui::Button>(sub);
        if (!b) continue;
        bool current = b->tag() == currentRecordType_;
        b->setBackgroundColor(current ? ui::Color::whiteColor() : ui::Color::clearColor());
        b->setTitleColor(current ? ui::Color(0.196, 0.682, 1.0) : ui::Color::whiteColor());
        // The current tab's button is disabled, so tapping it again does not refetch.
        b->setUserInteractionEnabled(!current);
    }
    // Until a tab's rows are in, no row of another tab is read as one of its own.
    rowsOfTab_ = 0;
    recordArray_ = Value::array();
    if (currentRecordType_ == 3) {
        QBAppStatistics::logEvent("LearnRecord");
        recordArray_ = recordrows::learningRecords(softName_);
    } else if (currentRecordType_ == 2) {
        QBAppStatistics::logEvent("MyFavorites");
        // The favourites tab hides the table and reloads it with no rows until the reply comes.
        recordTableView_->setHidden(true);
        recordTableView_->reloadData();
        requestFavouriteCounts();
        return;
    } else {
        QBAppStatistics::logEvent("WrongRedo");
        recordArray_ = Value::array({recordrows::kBySubject, recordrows::kByTime, recordrows::kByCount});
    }
    rowsOfTab_ = currentRecordType_;
    showRows(!recordArray_.empty());
}

void MainLearningRecordViewController::showRows(bool any) {
    recordTableView_->reloadData();
    nilLabel_->setHidden(any);
    recordTableView_->setHidden(!any);
}

void MainLearningRecordViewController::requestFavouriteCounts() {
    // Offline: an alert shows and no request is made, so the table stays hidden.
    if (!kit::reachableOrAlert()) return;
    myFavoriteBll_ = std::make_shared<MyFavorite>();
    myFavoriteBll_->setDelegate(self<MyFavoriteDelegate>());
    myFavoriteBll_->favourInfo(softName_);
}

void MainLearningRecordViewController::didFavourInfo(bool ok, const Value& json) {
    // A reply that arrives after the user has moved to another tab is dropped.
    if (currentRecordType_ != 2) return;  // another tab is shown now
    if (!ServerReply::answered(json)) {
        // On a refusal neither the list nor "暂无记录" is shown, only the alert.
        nilLabel_->setHidden(true);
        kit::alert(os::Bundle::localizedString("alertTitle"), kit::failureText(json), {"OK"});
        return;
    }
    recordArray_ = Value::array();
    // A reply with ok false, or a "Body" that is not an array, gives no rows and so shows "暂无记录".
    if (ok && json["Body"].isArray())
        for (const auto& item : json["Body"].items()) recordArray_.push_back(recordrows::favouriteSubject(item));
    rowsOfTab_ = 2;
    showRows(!recordArray_.empty());
}

int MainLearningRecordViewController::numberOfRowsInSection(ui::TableView&, int) {
    return rowsOfTab_ == currentRecordType_ ? static_cast<int>(recordArray_.size()) : 0;
}

std::string MainLearningRecordViewController::mainText(size_t row) const {
    const Value& r = recordArray_.at(row);
    // Tab 1's rows are plain strings, the order names themselves.
    if (currentRecordType_ == 1) return r.stringValue();
    if (currentRecordType_ == 2) return r["Subject1"].stringValue();
    return recordrows::recordTitle(r);
}

std::string MainLearningRecordViewController::detailText(size_t row) const {
    const Value& r = recordArray_.at(row);
    // Order rows have no detail line.
    if (currentRecordType_ == 1) return "";
    if (currentRecordType_ == 2) return recordrows::countText(r["TestNum"]);
    return recordrows::recordTime(r);
}

std::shared_ptr<ui::TableViewCell> MainLearningRecordViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                           const ui::IndexPath& ip) {
    static const std::string kCell = "recordCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    auto row = static_cast<size_t>(ip.row);
    cell->textLabel().setNumberOfLines(0);
    cell->textLabel().setText(mainText(row));
    cell->detailTextLabel().setText(detailText(row));
    // Only the record rows have no disclosure indicator.
    cell->setAccessoryType(currentRecordType_ == 3 ? ui::TableViewCell::AccessoryType::None
                                                   : ui::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

std::optional<double> MainLearningRecordViewController::heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    auto row = static_cast<size_t>(ip.row);
    // nullopt for a row outside the current rows.
    if (row >= recordArray_.size()) return std::nullopt;
    return recordrows::rowHeight(mainText(row), detailText(row), tv.bounds().width(), 18, 34);
}

void MainLearningRecordViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    auto row = static_cast<size_t>(ip.row);
    // A tap on a row left from another tab, or one out of range, does nothing.
    if (rowsOfTab_ != currentRecordType_ || row >= recordArray_.size()) return;
    const Value& r = recordArray_.at(row);
    if (currentRecordType_ == 1) {
        if (!kit::reachableOrAlert()) return;
        // The chosen order is kept so openCategories can hand it to the list screen when the reply
        // arrives.
        selectType_ = r.stringValue();
        wrongRedoBll_ = std::make_shared<WrongRedo>();
        wrongRedoBll_->setDelegate(self<WrongRedoDelegate>());
        // At most one of these matches. An unknown string sends nothing.
        if (selectType_ == recordrows::kBySubject) wrongRedoBll_->subjectInfoList(softName_);
        if (selectType_ == recordrows::kByTime) wrongRedoBll_->getListToTime(softName_);
        if (selectType_ == recordrows::kByCount) wrongRedoBll_->getListToErrorCount(softName_);
    } else if (currentRecordType_ == 2) {
        MyFavoritesDetailViewController::open(*this, softName_, r);
    } else {
        LearningRecordRestore::open(*this, r, LearningRecordRestore::Failure::Toast);
    }
}

void MainLearningRecordViewController::didSubjectInfoList(bool ok, const Value& json) {
    // Without a reply (or with a refusal) nothing is known of the categories: a list opened empty
    // would say there are none.
    if (!ServerReply::answered(json)) {
        kit::toast(kit::failureText(json));
        return;
    }
    // The reply is built into category rows only after the answered check.
    openCategories(recordrows::categoriesOfSubjects(ok, json));
}

void MainLearningRecordViewController::didGetListToTime(bool ok, const Value& json) { openBands(ok, json); }
void MainLearningRecordViewController::didGetListToErrorCount(bool ok, const Value& json) { openBands(ok, json); }

void MainLearningRecordViewController::openBands(bool ok, const Value& json) {
    if (!ok || !json["Body"].isArray()) {
        // Bands that did not come, or came empty, are told as a failed request: no list opens.
        kit::toast(kit::failureText(Value()));
        return;
    }
    Value rows = Value::array();
    for (const auto& item : json["Body"].items()) rows.push_back(recordrows::categoryOfBand(item));
    openCategories(rows);
}

void MainLearningRecordViewController::openCategories(const Value& rows) {
    // When the registry returns nothing for the identifier, nothing is pushed.
    auto list = ScreenRegistry::instantiateAs<ErrorRedoViewController>(ErrorRedoViewController::kIdentifier);
    if (!list) return;
    list->setUp({.redoArray = rows, .redoCategory = selectType_, .softName = softName_});
    ScreenRegistry::push(*this, list);
}
