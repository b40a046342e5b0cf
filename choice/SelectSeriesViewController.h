#pragma once
// The series screen, root of the navigation controller that is the storyboard's first screen:
// shown at start-up while no subject is saved. At first start it shows the introduction pages
// and, when they end, asks for the subjects of the built-in series. A series row asks for the
// series' provinces: a series not divided by region (its reply holds "无分类") goes straight to
// the subject screen, any other to the province screen. The search bar looks subjects up by name
// on the server; a subject found that way is chosen here, for this session only.
#include <memory>
#include <optional>
#include <vector>

#include "choice/IntroPages.h"
#include "choice/ProvinceEntry.h"
#include "choice/QuoteName.h"
#include "core/net/System.h"
#include "platform/ui/Button.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SelectSeriesViewController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::SearchBarDelegate,
                                   public SystemDelegate {
public:
    // The storyboard's first screen: a navigation controller rooted at this screen.
    static constexpr const char* kIdentifier = "selectSeriesNav";
    static constexpr double kRowHeight = 50;
    static constexpr const char* kRefreshTitle = "网络异常，请重新设置后刷新";

    // The rows shown: series records, or subject records while search results are shown.
    const std::vector<QuoteName>& seriesForTesting() const { return series_; }
    // The last provinces reply.
    const std::vector<ProvinceEntry>& provincesArrayForTesting() const { return provincesArray_; }
    bool isFindSuccessForTesting() const { return isFindSuccess_; }

    const std::shared_ptr<ui::TableView>& tableViewForTesting() const { return tableView_; }
    const std::shared_ptr<ui::SearchBar>& find_SearchBarForTesting() const { return find_SearchBar_; }
    // Made the first time the series list cannot be fetched.
    const std::shared_ptr<ui::Button>& btnRefreshForTesting() const { return btnRefresh_; }
    // The introduction's pages while they are shown, else null.
    std::shared_ptr<ui::ScrollView> scrollViewForTesting() const { return intro_ ? intro_->scrollView() : nullptr; }
    // The client of the series list, the provinces and the subject search, made on first use.
    std::shared_ptr<System> systemBll();

    void viewDidLoad() override;

    // Ends the introduction pages (as reaching the empty page does).
    void startClick();
    // The refresh button, shown over the top of the list.
    void setRefreshTool();

    // Table.
    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

    // Search.
    void searchBarTextDidBeginEditing(ui::SearchBar& sb) override;
    void textDidChange(ui::SearchBar& sb, const std::string& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar& sb) override;
    void searchBarCancelButtonClicked(ui::SearchBar& sb) override;

    // Replies.
    void didGetQuote(bool ok, const os::Value& json) override;
    void didGetAppENameAndQuoteEName(bool ok, const os::Value& json) override;
    void didGetQuoteProduct(bool ok, const os::Value& json) override;

private:
    void makeViews();
    // The introduction pages.
    void experienceAnimation();
    // Asks for the series list again, with the progress overlay (not blocking the screen).
    void refresh(ui::Button& sender);
    // What the end of the introduction does here.
    void introEnded();
    // Refresh button hidden, scrolling on, rows reloaded.
    void tableReady();
    void showSeries(std::vector<QuoteName> list);
    void requestProvinces(const QuoteName& record);

    std::vector<QuoteName> series_, seriesCopy_;
    std::optional<QuoteName> quoteNameDict_;
    std::vector<ProvinceEntry> provincesArray_;
    bool isFindSuccess_ = false;
    // Set by cancel: the answer to a search still under way is not wanted.
    bool findCancelled_ = false;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::SearchBar> find_SearchBar_;
    std::shared_ptr<ui::Button> btnRefresh_;
    std::shared_ptr<IntroPages> intro_;
    std::shared_ptr<System> systemBll_;
};
