/*
 * Runs the series screen: it shows the built-in series, runs the introduction at first start, and
 * sends System requests whose replies arrive in didGetQuote, didGetQuoteProduct and
 * didGetAppENameAndQuoteEName. series_ holds the rows and seriesCopy_ the last series list, so a
 * search can replace the rows with subject records and a cancel or an empty result can put the
 * series back. isFindSuccess_ tells which kind of record the rows hold. quoteNameDict_ remembers
 * the tapped series for the province or subject screen that a provinces reply opens.
 */
#include "choice/SelectSeriesViewController.h"

#include "choice/ChoiceHelpers.h"
#include "choice/SelectProvinceViewController.h"
#include "choice/SelectSubjectViewController.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/QBNetworkHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "platform/os/Bundle.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/NavigationController.h"

namespace {

// The defaults store that holds saveSeriesArr, isFirstOpen and saveQuoteName.
os::UserDefaults& defaults() { return os::UserDefaults::standardUserDefaults(); }

}  // namespace

std::shared_ptr<System> SelectSeriesViewController::systemBll() {
    // Made lazily, so every request shares one client whose replies come back to this screen as
    // its SystemDelegate.
    if (!systemBll_) {
        systemBll_ = std::make_shared<System>();
        systemBll_->setDelegate(self<SystemDelegate>());
    }
    return systemBll_;
}

void SelectSeriesViewController::makeViews() {
    auto v = view();
    v->setBackgroundColor(ui::Color::whiteColor());

    find_SearchBar_ = v->add<ui::SearchBar>(kit::contentStrip(*v, choice::kSearchBarHeight));
    find_SearchBar_->setPlaceholder("查找科目");
    find_SearchBar_->setAutoresizingMask(ui::FlexibleWidth);
    find_SearchBar_->setDelegate(self<ui::SearchBarDelegate>());

    tableView_ = v->add<ui::TableView>(choice::listFrame(*v));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setIdentifier("seriesTable");
    tableView_->setDataSource(self<ui::TableViewDataSource>());
    tableView_->setDelegate(self<ui::TableViewDelegate>());
}

void SelectSeriesViewController::viewDidLoad() {
    setTitle("选择考试");
    makeViews();
    // The built-in series is shown before any server list arrives, and seriesCopy_ keeps it as the
    // base that a cancelled search returns to.
    showSeries(QuoteName::builtInList());
    seriesCopy_ = series_;
    provincesArray_.clear();
    // saveSeriesArr is seeded with the built-in list only when nothing is stored yet, so a stored
    // list is not overwritten here.
    if (defaults().arrayForKey("saveSeriesArr").empty())
        choice::storeInDefaults("saveSeriesArr", QuoteName::toList(QuoteName::builtInList()));
    // isFirstOpen is YES once the introduction has ended, so later starts go straight to the list;
    // before that the pages are shown and the table stays frozen.
    if (defaults().boolForKey("isFirstOpen"))
        tableReady();
    else
        experienceAnimation();
}

void SelectSeriesViewController::showSeries(std::vector<QuoteName> list) {
    // Every series shown is of type 4.
    for (auto& record : list) record.setSeriesType(4);
    series_ = std::move(list);
}

void SelectSeriesViewController::tableReady() {
    // The refresh button exists only after a failed fetch, hence the null check.
    if (btnRefresh_) btnRefresh_->setHidden(true);
    tableView_->setScrollEnabled(true);
    tableView_->reloadData();
}

void SelectSeriesViewController::experienceAnimation() {
    // The callback holds only a weak reference, so an introduction that outlives the screen does
    // nothing when it ends.
    auto weak = weakSelf<SelectSeriesViewController>();
    intro_ = IntroPages::show(view()->bounds(), [weak] {
        if (auto self = weak.lock()) self->introEnded();
    });
    // Scrolling stays off until introEnded turns it on through tableReady.
    tableView_->setScrollEnabled(false);
}

void SelectSeriesViewController::startClick() {
    // Ending goes through IntroPages, which runs its end callback once; with no introduction
    // shown, nothing happens.
    if (intro_) intro_->end();
}

void SelectSeriesViewController::introEnded() {
    tableReady();
    // The built-in series at once, as if it had been tapped.
    if (!series_.empty()) {
        // The first row is requested as a tap would request it, but quoteNameDict_ and
        // saveQuoteName are left as they are, so the next screen gets no series record unless one
        // was tapped before.
        tableView_->deselectRowAtIndexPath({0, 0}, true);
        requestProvinces(series_.front());
    }
    // When not reachable, the refresh button is put over the list so that the series list can be
    // fetched again.
    if (!kit::reachableOrAlert()) {
        setRefreshTool();
    }
}

void SelectSeriesViewController::setRefreshTool() {
    if (!btnRefresh_) {
        // Made once as a 44-point strip across the top of the table; later calls only bring it to
        // the front and show it again.
        btnRefresh_ = tableView_->add<ui::Button>(ui::Button::Type::Custom, ui::Rect(0, 0, tableView_->bounds().width(), 44));
        btnRefresh_->setTitle(kRefreshTitle);
        btnRefresh_->setBackgroundColor(ui::Color::white(1 / 3.0));
        btnRefresh_->setIdentifier("btnRefresh");
        auto weak = weakSelf<SelectSeriesViewController>();
        btnRefresh_->addTarget(weak, ui::TouchUpInside, [this](ui::Control& c) { refresh(static_cast<ui::Button&>(c)); });
    }
    tableView_->bringSubviewToFront(btnRefresh_.get());
    btnRefresh_->setHidden(false);
}

void SelectSeriesViewController::refresh(ui::Button&) {
    // Offline, the button stays up and no request is made.
    if (!kit::reachableOrAlert()) {
        setRefreshTool();
        return;
    }
    // A slow server must not freeze the app: the list comes under the overlay.
    systemBll()->getQuoteAsynchronous();
}

void SelectSeriesViewController::didGetQuote(bool ok, const os::Value& json) {
    // A failed fetch keeps the current rows and offers the refresh button.
    if (!ok) {
        setRefreshTool();
        return;
    }
    // The server's Body replaces the rows, each one marked type 4 by showSeries, and becomes the
    // new base for cancelled searches.
    showSeries(QuoteName::list(json["Body"]));
    seriesCopy_ = series_;
    // The rows are series again, whatever a search had shown.
    isFindSuccess_ = false;
    // Stored only when saveSeriesArr is absent; a list already stored is not replaced here.
    if (defaults().objectForKey("saveSeriesArr").isNone()) choice::storeInDefaults("saveSeriesArr", QuoteName::toList(series_));
    tableReady();
}

int SelectSeriesViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(series_.size()); }

std::shared_ptr<ui::TableViewCell> SelectSeriesViewController::cellForRowAtIndexPath(ui::TableView& tv,
                                                                                     const ui::IndexPath& ip) {
    static const std::string kCell = "Cell";
    auto cell = tv.dequeueReusableCellWithIdentifier(kCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCell);
    QuoteName& record = series_.at(static_cast<size_t>(ip.row));
    cell->textLabel().setText(kit::shownText(record.Key()));
    cell->textLabel().setNumberOfLines(0);
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    // Every row gets the type-4 icon, search results included.
    cell->imageView().setImage(choice::categoryIcon(4));
    // While series are shown, the record is marked type 4 again; search results, which are subject
    // records, keep their fields as they came.
    if (!isFindSuccess_) record.setSeriesType(4);
    return cell;
}

std::optional<double> SelectSeriesViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    // Every row is 50 points high, whatever its text.
    return kRowHeight;
}

void SelectSeriesViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= series_.size()) return;
    QuoteName record = series_[static_cast<size_t>(ip.row)];
    if (isFindSuccess_) {
        // A subject found by the search: chosen for this session only. It is no series, so it
        // is not stored as one.
        auto keep = shared_from_this();
        // keep holds this screen until the method ends, since showMainVC replaces the root the
        // screen belongs to; false keeps the choice out of the user defaults.
        choice::saveSubject(record.dict, false);
        QBNetworkHelper::getAppInfo(record.Value());
        QBHelper::showMainVC();
        return;
    }
    // The series is remembered for the next screen and stored as saveQuoteName before the request,
    // so both are set whatever the reply.
    quoteNameDict_ = record;
    choice::storeInDefaults("saveQuoteName", record.dict);
    tv.deselectRowAtIndexPath(ip, true);
    requestProvinces(record);
}

void SelectSeriesViewController::requestProvinces(const QuoteName& record) {
    // The series id and type select the reply, which arrives in didGetQuoteProduct.
    systemBll()->getQuoteProduct(record.Value(), record.seriesType());
}

void SelectSeriesViewController::didGetQuoteProduct(bool ok, const os::Value& json) {
    if (!ok) {
        // A failure leaves provincesArray_ and the screen as they were.
        kit::alert("", kit::failureText(json, "服务器数据不存在"), {"确定"});
        return;
    }
    provincesArray_ = ProvinceEntry::list(json["Body"]);
    // A series without regions skips the province screen: its subjects are stored as
    // saveSubjectArr and the subject screen opens with them.
    if (auto entry = ProvinceEntry::unclassified(provincesArray_)) {
        choice::storeInDefaults("saveSubjectArr", QuoteProduct::toList(entry->QuoteDetails()));
        SelectSubjectViewController::pushForProvince(*this, *entry, quoteNameDict_);
        return;
    }
    auto vc = ScreenRegistry::instantiateAs<SelectProvinceViewController>(SelectProvinceViewController::kIdentifier);
    // If the province screen cannot be made, nothing opens.
    if (!vc) return;
    vc->setQuoteName(quoteNameDict_);
    vc->setProvincesArray(provincesArray_);
    ScreenRegistry::push(*this, vc);
}

void SelectSeriesViewController::searchBarTextDidBeginEditing(ui::SearchBar& sb) { sb.setShowsCancelButton(true, true); }

void SelectSeriesViewController::textDidChange(ui::SearchBar&, const std::string& text) {
    QBAppStatistics::logEvent("findSubject", "查找科目");
    // Typing again clears an earlier cancel, so the coming reply is used.
    findCancelled_ = false;
    // Each keystroke sends a request, and each reply that is not dropped overwrites the rows, so
    // the one that arrives last is what stays shown.
    systemBll()->getAppENameAndQuoteEName(text);
}

void SelectSeriesViewController::didGetAppENameAndQuoteEName(bool ok, const os::Value& json) {
    // After a cancel, late replies are dropped so they do not replace the series the cancel
    // restored.
    if (findCancelled_) return;
    // Only subjects with a safe name are offered; none left counts as nothing found.
    std::vector<QuoteName> found;
    if (ok)
        for (const auto& subject : QuoteProduct::offered(json["Body"])) found.emplace_back(subject.dict);
    if (!found.empty()) {
        isFindSuccess_ = true;
        series_ = std::move(found);
    } else {
        // A failed request or nothing found restores the series list, for example a reply in which
        // every subject has an unsafe name.
        series_ = seriesCopy_;
        isFindSuccess_ = false;
    }
    tableView_->reloadData();
}

void SelectSeriesViewController::searchBarSearchButtonClicked(ui::SearchBar& sb) {
    // Shows the navigation bar and closes the keyboard; the rows stay as the last reply left them.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, true);
    sb.resignFirstResponder();
}

void SelectSeriesViewController::searchBarCancelButtonClicked(ui::SearchBar& sb) {
    QBAppStatistics::logEvent("findSubject", "查找科目");
    // Marks any reply still under way as unwanted, then restores the series rows.
    findCancelled_ = true;
    sb.resignFirstResponder();
    series_ = seriesCopy_;
    isFindSuccess_ = false;
    tableView_->reloadData();
}
