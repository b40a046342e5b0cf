#pragma once
// The subject screen ("selectSubject"): the subjects of a series, a local search over them and
// the remember switch. Choosing a subject fetches its application information, stores the
// choice (in the user defaults when remembered, else only in the session) and makes the main
// screen the window's root. At first start it shows the introduction pages.
//
// An opener sets the title and hands over its Setup before showing it. As it loads (when online) the screen asks for the
// edition's own series, "quenlowexam", and shows that series' "无分类" subjects when the reply
// holds them.
#include <memory>
#include <optional>
#include <vector>

#include "choice/IntroPages.h"
#include "choice/ProvinceEntry.h"
#include "choice/QuoteName.h"
#include "choice/QuoteProduct.h"
#include "core/net/System.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SelectSubjectViewController : public ui::ViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::SearchBarDelegate,
                                    public SystemDelegate {
public:
    static constexpr const char* kIdentifier = "selectSubject";
    static constexpr const char* kEditionSeries = "quenlowexam";
    static constexpr double kRowHeight = 60;

    // Makes the screen from the storyboard of the device idiom for a province entry of series
    // and pushes it on opener's navigation controller.
    static void pushForProvince(ui::ViewController& opener, const ProvinceEntry& entry, const std::optional<QuoteName>& series);

    // What an opener hands over before showing it; the side menu gives only array and seriesType.
    // Subjects whose Value is not a safe name are left out.
    struct Setup {
        std::vector<QuoteProduct> array;      // the rows shown
        std::vector<QuoteProduct> arraycopy;  // the search base
        int seriesType = 0;
        std::optional<QuoteName> quoteName;  // the series the list belongs to, or none
    };
    void setUp(Setup setup);

    const std::vector<QuoteProduct>& arrayForTesting() const { return array_; }
    const std::vector<QuoteProduct>& arraycopyForTesting() const { return arraycopy_; }
    int seriesTypeForTesting() const { return seriesType_; }
    const std::optional<QuoteName>& quoteNameForTesting() const { return quoteName_; }
    bool isSaveSubjectForTesting() const { return isSaveSubject_; }
    // Outlets (made as the view loads).
    const std::shared_ptr<ui::TableView>& tableViewForTesting() const { return tableView_; }
    const std::shared_ptr<ui::Switch>& saveSwitchForTesting() const { return saveSwitch_; }
    const std::shared_ptr<ui::SearchBar>& find_SearchBarForTesting() const { return find_SearchBar_; }
    // The introduction pages once shown.
    std::shared_ptr<ui::ScrollView> scrollViewForTesting() const { return intro_ ? intro_->scrollView() : nullptr; }
    // The client of the subject lists, made on first use.
    std::shared_ptr<System> systemBll();

    void viewDidLoad() override;

    // Ends the introduction pages (as reaching the empty page does).
    void startClick();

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

    // The edition's subject list.
    void didGetQuoteProduct(bool ok, const os::Value& json) override;

private:
    void makeViews();
    void reload();
    // The remember switch's value-changed action.
    void saveSwitch(ui::Switch& sender);
    // The introduction pages.
    void experienceAnimation();
    // What the end of the introduction does here.
    void introEnded();

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Switch> saveSwitch_;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<ui::SearchBar> find_SearchBar_;
    std::shared_ptr<IntroPages> intro_;
    std::shared_ptr<System> systemBll_;
    std::vector<QuoteProduct> array_, arraycopy_;
    int seriesType_ = 0;
    std::optional<QuoteName> quoteName_;
    bool isSaveSubject_ = false;
};
