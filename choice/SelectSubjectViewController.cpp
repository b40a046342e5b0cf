/*
 * Runs the subject screen: an opener fills it through pushForProvince or setUp, viewDidLoad builds
 * the views and, when online, asks for the edition series, and didGetQuoteProduct may then replace
 * the rows with that series' unclassified subjects. array_ holds the rows and arraycopy_ the base
 * that the local search filters; both keep only subjects with a safe name. A tap stores the
 * choice, following the remember switch, and hands over to the main screen.
 */
#include "choice/SelectSubjectViewController.h"

#include "choice/ChoiceHelpers.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "core/session/QBNetworkHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// The defaults store that holds isFirstOpen, isSaveSubject and saveSubjectArr.
os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }

// The strip with the remember switch at the foot of the screen.
constexpr double kSwitchBarHeight = 44;

}  // namespace

void SelectSubjectViewController::pushForProvince(ui::ViewController& opener, const ProvinceEntry& entry,
                                                  const std::optional<QuoteName>& series) {
    // If the screen cannot be made, nothing is pushed.
    auto vc = ScreenRegistry::instantiateAs<SelectSubjectViewController>(kIdentifier);
    if (!vc) return;
    vc->setTitle(entry.Province());
    auto subjects = entry.QuoteDetails();
    // The same list serves as rows and as search base, so a search starts from everything the
    // province offers.
    vc->setUp({subjects, subjects, entry.seriesType(), series});
    ScreenRegistry::push(opener, vc);
}

void SelectSubjectViewController::setUp(Setup setup) {
    // Both lists are filtered again, so a caller's unsafe names never reach the rows; reload does
    // nothing until makeViews has made the table.
    array_ = QuoteProduct::offered(setup.array);
    arraycopy_ = QuoteProduct::offered(setup.arraycopy);
    seriesType_ = setup.seriesType;
    quoteName_ = std::move(setup.quoteName);
    reload();
}

std::shared_ptr<System> SelectSubjectViewController::systemBll() {
    if (!systemBll_) {
        systemBll_ = std::make_shared<System>();
        systemBll_->setDelegate(self<SystemDelegate>());
    }
    return systemBll_;
}

void SelectSubjectViewController::makeViews() {
    auto v = view();
    v->setBackgroundColor(ui::Color::whiteColor());
    // The sizes are taken once here; after that, only the bottom strip follows resizes, through
    // its autoresizing mask.
    double w = v->bounds().width(), h = v->bounds().height();

    find_SearchBar_ = v->add<ui::SearchBar>(kit::contentStrip(*v, choice::kSearchBarHeight));
    find_SearchBar_->setPlaceholder("输入科目名称");
    find_SearchBar_->setAutoresizingMask(ui::FlexibleWidth);
    find_SearchBar_->setDelegate(self<ui::SearchBarDelegate>());

    tableView_ = v->add<ui::TableView>(choice::listFrame(*v, kSwitchBarHeight));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setIdentifier("subjectTable");
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());

    // The strip sits on the bottom edge: with a view 480 points high, its top is at 436.
    bottomView_ = v->add<ui::View>(ui::Rect(0, h - kSwitchBarHeight, w, kSwitchBarHeight));
    bottomView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    bottomView_->setBackgroundColor(ui::Color::rgb255(40, 40, 40));
    auto label = bottomView_->add<ui::Label>(ui::Rect(12, 0, 200, kSwitchBarHeight), "记住我的选择");
    label->setTextColor(ui::Color::whiteColor());
    label->setBackgroundColor(ui::Color::clearColor());
    // The switch is placed 91 points from the right edge (a 12-point margin plus its 79-point
    // width) and 8 points down in the 44-point strip.
    saveSwitch_ = bottomView_->add<ui::Switch>(ui::Rect(w - 91, 8, 79, 27));
    saveSwitch_->setIdentifier("saveSwitch");
    auto weak = weakSelf<SelectSubjectViewController>();
    saveSwitch_->addTarget(weak, ui::ValueChanged, [this](ui::Control& c) { saveSwitch(static_cast<ui::Switch&>(c)); });
}

void SelectSubjectViewController::viewDidLoad() {
    makeViews();
    // Offline the screen shows what its opener gave and nothing more, with no alert.
    if (!kit::reachable()) return;

    // Asks for the edition series with type 4; the reply lands in didGetQuoteProduct.
    systemBll()->getQuoteProduct(kEditionSeries, 4);
    // Until the first introduction has ended, the pages cover the screen.
    if (!defaults().boolForKey("isFirstOpen")) experienceAnimation();
    if (auto bar = ui::Image::imageNamed("blackbar")) bottomView_->setBackgroundColor(ui::Color::pattern(bar));
    // With no list from an opener, the search base comes from saveSubjectArr, safe names only;
    // array_ stays empty until a reply fills it.
    if (arraycopy_.empty()) arraycopy_ = QuoteProduct::offered(defaults().arrayForKey("saveSubjectArr"));
    // Online, this replaces any title an opener set.
    setTitle("Quenlow");
    bottomView_->setHidden(false);
    tableView_->setHidden(false);
    // The switch starts from the stored choice.
    isSaveSubject_ = defaults().boolForKey("isSaveSubject");
    saveSwitch_->setOn(isSaveSubject_);
}

void SelectSubjectViewController::reload() {
    if (tableView_) tableView_->reloadData();
}

int SelectSubjectViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(array_.size()); }

std::shared_ptr<ui::TableViewCell> SelectSubjectViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                      const ui::IndexPath& ip) {
    static const std::string kCell = "SimpleTableIdentifier";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    // Subtitle style gives the detail line that shows the registration count.
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, kCell);
    const QuoteProduct& record = array_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(kit::shownText(record.Key()));
    cell->textLabel().setNumberOfLines(0);
    cell->detailTextLabel().setText("注册量:" + kit::shownText(record.Count()));
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    // One icon for all rows, chosen by the screen's seriesType.
    cell->imageView().setImage(choice::categoryIcon(seriesType_));
    return cell;
}

std::optional<double> SelectSubjectViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

void SelectSubjectViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    // Closes the search bar's keyboard before the screen is left.
    view()->endEditing(true);
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= array_.size()) return;
    // The screen goes with the old root: keep what is needed.
    auto keep = shared_from_this();
    QuoteProduct record = array_[static_cast<size_t>(ip.row)];
    // Application information is requested for the subject's Value, its English application name.
    QBNetworkHelper::getAppInfo(record.Value());
    // The series is stored only when the choice is remembered and a series is known; the side menu
    // gives none.
    if (isSaveSubject_ && quoteName_) choice::storeInDefaults("saveQuoteName", quoteName_->dict);
    // The remember flag tells saveSubject whether the choice goes to the user defaults or stays in
    // the session only.
    choice::saveSubject(record.dict, isSaveSubject_);
    QBHelper::showMainVC();
}

void SelectSubjectViewController::saveSwitch(ui::Switch& sender) {
    // The stored value is read back so that isSaveSubject_ matches what the defaults hold.
    defaults().setBool(sender.isOn(), "isSaveSubject");
    isSaveSubject_ = defaults().boolForKey("isSaveSubject");
}

void SelectSubjectViewController::searchBarTextDidBeginEditing(ui::SearchBar& sb) { sb.setShowsCancelButton(true, true); }

void SelectSubjectViewController::textDidChange(ui::SearchBar&, const std::string& text) {
    // An empty text shows the whole base again.
    if (text.empty()) {
        array_ = arraycopy_;
    } else {
        array_.clear();
        for (const auto& record : arraycopy_)
            if (record.Key().find(text) != std::string::npos) array_.push_back(record);
    }
    reload();
}

void SelectSubjectViewController::searchBarSearchButtonClicked(ui::SearchBar& sb) {
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, true);
    sb.resignFirstResponder();
}

void SelectSubjectViewController::searchBarCancelButtonClicked(ui::SearchBar& sb) {
    sb.resignFirstResponder();
    // A search with matches keeps them; one without brings the whole list back.
    if (array_.empty()) {
        array_ = arraycopy_;
        reload();
    }
}

void SelectSubjectViewController::didGetQuoteProduct(bool ok, const os::Value& json) {
    if (!ok) {
        kit::alert("", kit::failureText(json, "服务器数据不存在"), {"确定"});
        return;
    }
    // A reply without a 无分类 entry leaves the rows as they were; reload still runs.
    if (auto entry = ProvinceEntry::unclassified(ProvinceEntry::list(json["Body"]))) {
        auto subjects = entry->QuoteDetails();
        // The new list replaces saveSubjectArr, the rows and the search base together, so a
        // running search is dropped.
        choice::storeInDefaults("saveSubjectArr", QuoteProduct::toList(subjects));
        array_ = subjects;
        arraycopy_ = subjects;
        // Rows from this reply take the type-4 icon.
        seriesType_ = 4;
    }
    reload();
}

void SelectSubjectViewController::experienceAnimation() {
    auto weak = weakSelf<SelectSubjectViewController>();
    intro_ = IntroPages::show(view()->bounds(), [weak] {
        if (auto self = weak.lock()) self->introEnded();
    });
    // Scrolling stays off until introEnded turns it back on.
    if (tableView_) tableView_->setScrollEnabled(false);
}

void SelectSubjectViewController::startClick() {
    if (intro_) intro_->end();
}

void SelectSubjectViewController::introEnded() {
    // Scrolling comes back with the rows reloaded; the answer from reachableOrAlert is not used
    // here.
    tableView_->setScrollEnabled(true);
    reload();
    kit::reachableOrAlert();
}
