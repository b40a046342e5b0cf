#pragma once
// "mainLearningRecord" ("学习记录"): the records hub of the signed-in user for the chosen subject,
// in three tabs: the orders of wrong answers (a tap asks for that order's categories and opens
// "errorRedoList"), the favourites by question subject (opening "myFavoritesDetail"), and the
// saved learning records (a tap continues the practice on "examming"). Every appearance refreshes
// the tab shown. The opener checks the login.
#include <memory>
#include <string>

#include "core/net/MyFavorite.h"
#include "core/net/WrongRedo.h"
#include "platform/os/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class MainLearningRecordViewController : public ui::ViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate,
                                         public MyFavoriteDelegate,
                                         public WrongRedoDelegate {
public:
    static constexpr const char* kIdentifier = "mainLearningRecord";

    // 1 wrong answers, 2 favourites, 3 learning records
    int currentRecordTypeForTesting() const { return currentRecordType_; }
    const std::shared_ptr<ui::Button>& redoBtnForTesting() const { return redoBtn_; }
    const std::shared_ptr<ui::Button>& myFavBtnForTesting() const { return myFavBtn_; }
    const std::shared_ptr<ui::Button>& learnRecoBtnForTesting() const { return learnRecoBtn_; }
    const std::shared_ptr<ui::TableView>& recordTableViewForTesting() const { return recordTableView_; }
    const std::shared_ptr<ui::Label>& nilLabelForTesting() const { return nilLabel_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // A tab button's action; null shows the current tab again.
    void selectRecord(ui::Button* sender);

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

    void didFavourInfo(bool ok, const os::Value& json) override;
    void didSubjectInfoList(bool ok, const os::Value& json) override;
    void didGetListToTime(bool ok, const os::Value& json) override;
    void didGetListToErrorCount(bool ok, const os::Value& json) override;

private:
    void showRows(bool any);
    void requestFavouriteCounts();
    void openCategories(const os::Value& rows);
    void openBands(bool ok, const os::Value& json);
    std::string mainText(size_t row) const;
    std::string detailText(size_t row) const;

    int currentRecordType_ = 1;
    os::Value recordArray_ = os::Value::array();
    std::string softName_;
    std::string selectType_;
    std::shared_ptr<WrongRedo> wrongRedoBll_;
    std::shared_ptr<MyFavorite> myFavoriteBll_;
    std::shared_ptr<ui::View> btnView_;
    std::shared_ptr<ui::Button> redoBtn_, myFavBtn_, learnRecoBtn_;
    std::shared_ptr<ui::TableView> recordTableView_;
    std::shared_ptr<ui::Label> nilLabel_;
    // The tab whose rows recordArray_ holds; 0 while a tab waits for its reply.
    int rowsOfTab_ = 0;
};
