/*
 * Shows the exam guide tree one level at a time. On load it asks an ExamGuide client for all
 * entries. didGetExamGuide keeps the valid ones in array_ and shows the top level in arrayAll_.
 * Each tap either descends, by refiltering array_ for the tapped id's children, or opens a leaf's
 * article. Descending to the first or second level rebuilds the breadcrumb bar, whose buttons call
 * rootDirectory and backToTop to go back up. arrayOne_ and titleNameOne_ must be set before
 * clicksTwo uses them.
 */
#include "home/content/ExamGuideViewController.h"

#include "core/session/QBHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "home/content/ExamGuideContentViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

namespace {

// Empty input counts as all digits, but both callers pass exactly three characters.
bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// array_ holds only entries whose "InfoID" is text, so str() here always sees a string.
const std::string& idOf(const os::Value& entry) { return entry["InfoID"].str(); }

}  // namespace

// "001" passes; "01", "0001" and "00a" do not.
bool ExamGuideViewController::isTopLevel(const std::string& infoId) { return infoId.size() == 3 && digits(infoId); }

// "001002" is a child of "001". "001002003" is not, because a grandchild is six characters longer,
// and "001ab2" fails the digit check.
bool ExamGuideViewController::isChildOf(const std::string& child, const std::string& parent) {
    return child.size() == parent.size() + 3 && child.compare(0, parent.size(), parent) == 0 &&
           digits(std::string_view(child).substr(parent.size()));
}

// Keeps array_'s order and copies each passing entry.
template <class Pred>
os::Value ExamGuideViewController::filter(Pred pred) const {
    os::Value out = os::Value::array();
    for (const auto& e : array_.items())
        if (pred(idOf(e))) out.push_back(e);
    return out;
}

void ExamGuideViewController::viewDidLoad() {
    auto v = view();
    setTitle("考试指南");
    // The screens pushed from here go back to a button with the title of this moment.
    navigationItem().setBackBarButtonItem(std::make_shared<ui::BarButtonItem>(title(), ui::BarButtonItem::Style::Plain));
    tableView_ = v->add<ui::TableView>(kit::contentFrame(*v));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setIdentifier("examGuideTable");
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());

    examGuideBll_ = std::make_shared<ExamGuide>();
    examGuideBll_->setDelegate(self<ExamGuideDelegate>());
    softName_ = QBHelper::getQBAppName()["Value"].stringValue();
    // The reply arrives later through didGetExamGuide; until then the table shows no rows.
    examGuideBll_->getLocalExamGuide();
}

void ExamGuideViewController::didGetExamGuide(bool ok, const os::Value& json) {
    // On failure the alert shows and the previous list stays.
    if (!ok || !json["Body"].isArray()) {
        kit::alert("考试指南", "获取失败！", {"OK"});
        return;
    }
    // Reset first, so a second reply replaces the entries rather than adding to them.
    array_ = os::Value::array();
    for (const auto& e : json["Body"].items())
        if (e.isObject() && e["InfoID"].isString() && e["Title"].isString()) array_.push_back(e);
    // A new reply always returns the view to the top level, whatever level was shown.
    arrayAll_ = filter(isTopLevel);
    tableView_->reloadData();
}

int ExamGuideViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(arrayAll_.size()); }

// Cells are reused under "Cell"; caption and accessory are set on every call.
std::shared_ptr<ui::TableViewCell> ExamGuideViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    static const std::string kCell = "Cell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
    cell->textLabel().setText(arrayAll_.at(static_cast<size_t>(ip.row))["Title"].str());
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

void ExamGuideViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= arrayAll_.size()) return;
    // Recorded before branching, so both the leaf and the descend paths see the tapped entry.
    rowValue_ = arrayAll_.at(static_cast<size_t>(ip.row));
    const std::string parent = idOf(rowValue_);
    os::Value children = filter([&parent](const std::string& id) { return isChildOf(id, parent); });
    // An entry with no children is a leaf and opens its article. If the article screen cannot be
    // built, nothing changes.
    if (children.empty()) {
        rowInfo_ = rowValue_;
        auto article = ScreenRegistry::instantiateAs<ExamGuideContentViewController>(
            ExamGuideContentViewController::kIdentifier);
        if (!article) return;
        article->setUp({.rowValue = rowInfo_, .softName = softName_});
        ScreenRegistry::push(*this, article);
        return;
    }
    // The level is judged by the parent id's length. Tapping "001" shows its children and builds
    // the two-button bar. Tapping "001004" then adds the third button, captioned with the
    // first-level title. Deeper taps such as "001004002" only replace the list and leave the bar
    // as it is.
    arrayAll_ = children;
    if (parent.size() == 3) {
        arrayOne_ = children;
        titleNameOne_ = rowValue_["Title"].str();
        clicksOne();
    } else if (parent.size() == 6) {
        arrayTwo_ = children;
        clicksTwo();
    }
    tableView_->reloadData();
}

std::shared_ptr<ui::Button> ExamGuideViewController::breadcrumb(ui::View& bar, ui::Rect frame, const std::string& title,
                                                                const char* picture) {
    // Each button is custom, with white bold 12-point text over the named image.
    auto b = bar.add<ui::Button>(ui::Button::Type::Custom, frame);
    b->setTitle(title);
    b->setTitleColor(ui::Color::whiteColor());
    b->titleLabel().setFont(ui::Font::boldSystemFontOfSize(12));
    b->setBackgroundImage(ui::Image::imageNamed(picture));
    return b;
}

void ExamGuideViewController::clicksOne() {
    // The title is cleared because the breadcrumb bar takes its place.
    setTitle("");
    auto weak = weakSelf<ExamGuideViewController>();
    // A new 320-by-40 bar is built on every first-level drill. back2Button_ is dropped so
    // clicksTwo makes a fresh third button on this bar.
    titleView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 40));
    backButton_ = breadcrumb(*titleView_, ui::Rect(0, 5, 50, 30), " 首页", "barButtonItem_50");
    backButton_->setIdentifier("guideHome");
    backButton_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) {
        // Goes to the navigation stack's root, past this whole screen.
        if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
    });
    back1Button_ = breadcrumb(*titleView_, ui::Rect(41, 5, 75, 30), "考试指南", "barButtonItem_70");
    back1Button_->setIdentifier("guideTop");
    back1Button_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { rootDirectory(); });
    back2Button_ = nullptr;
    navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(titleView_));
}

void ExamGuideViewController::clicksTwo() {
    // If no bar exists yet, the first two buttons are built before the third is added.
    if (!titleView_) clicksOne();
    if (!back2Button_) {
        auto weak = weakSelf<ExamGuideViewController>();
        // The third button is created once per bar and goes back to the first level's children.
        back2Button_ = breadcrumb(*titleView_, ui::Rect(107, 5, 75, 30), titleNameOne_, "barButtonItem_70");
        back2Button_->setIdentifier("guideFirstLevel");
        back2Button_->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { backToTop(); });
    }
    // A new drill after the button was used shows it again.
    back2Button_->setTitle(titleNameOne_);
    back2Button_->setHidden(false);
    navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(titleView_));
}

void ExamGuideViewController::rootDirectory() {
    // Refilters the top level from array_ and restores the plain title. The bar is dropped, so the
    // next first-level drill rebuilds it.
    arrayAll_ = filter(isTopLevel);
    setTitle("考试指南");
    navigationItem().setLeftBarButtonItem(nullptr);
    titleView_ = nullptr;
    back2Button_ = nullptr;
    tableView_->reloadData();
}

void ExamGuideViewController::backToTop() {
    // Shows the first-level choice's children again; the bar is kept, with the third button
    // hidden.
    arrayAll_ = arrayOne_;
    if (back2Button_) back2Button_->setHidden(true);
    tableView_->reloadData();
}
