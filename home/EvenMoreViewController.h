#pragma once
// The side menu "evenmore", the left panel of the main screen: a user header (logged out, with
// the login button; or logged in, with nickname, head photo and the way to the personal centre)
// over the menu rows: choose subject, settings, question search, feedback, sharing, update check
// and the about page. It is where a logout resets the interface (userLogout, called also by the
// transport's forced logout and the personal centre) and a sign-in delegate.
#include <memory>
#include <string>
#include <vector>

#include "account/LoginViewController.h"
#include "core/session/SessionScreens.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class EvenMoreViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public EvenMoreMenu,
                               public LoginDelegate {
public:
    static constexpr const char* kIdentifier = EvenMoreMenu::kIdentifier;
    static constexpr int kNickNameTag = 10001;
    static constexpr int kBadgeTag = 1001;
    static constexpr const char* kDefaultNickName = "orvan";

    using Rows = std::vector<std::vector<std::string>>;
    // The four sections of rows, a new list each call.
    static Rows loadArrayData();

    void setEvenMoreArray(Rows rows) { evenMoreArray_ = std::move(rows); }
    const std::shared_ptr<ui::TableView>& evenMoreTableViewForTesting() const { return evenMoreTableView_; }
    ui::View& notLoggedinViewForTesting() { return *notLoggedinView_; }
    ui::View& hasLoggedonViewForTesting() { return *hasLoggedonView_; }
    ui::ImageView& userHeaderImageViewForTesting() { return *userHeaderImageView_; }
    const std::shared_ptr<ui::NavigationController>& currentModalViewControllerForTesting() const { return currentModal_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The rows again, after the update's list changed.
    void updateUI();

    // Logout and sign-in.
    void userLogout() override;
    void showLoggedOutHeader() override;
    void didLoginSuccess() override;

    // Table.
    int numberOfSectionsInTableView(ui::TableView& tv) override;
    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

private:
    // Rows.
    void pushViewController(const std::string& title);
    void toSelectSubject();
    void pushToWebView();
    void examineUpdate();
    void downLibrary();
    // The update badge of a cell: shown while list holds a package, at most once.
    static void updateImage(const os::Value& list, ui::TableViewCell& cell, int imageTag);

    // Header.
    void userLoginClicked();
    void userCenterClicked();
    void toCenterClick();

    void makeViews();
    // The nickname and head photo of the signed-in user (none when nobody is).
    void showUser();
    void configModalviewController(const ui::ViewController::Ptr& vc);
    void closeCurrentModalViewController();

    std::shared_ptr<ui::TableView> evenMoreTableView_;
    Rows evenMoreArray_;
    std::shared_ptr<ui::View> notLoggedinView_, hasLoggedonView_;
    std::shared_ptr<ui::Label> nickNameLabel_;
    std::shared_ptr<ui::ImageView> userHeaderImageView_;
    bool isIntoCenter_ = false;
    std::string htmlFileName_, aboutTitle_;
    std::shared_ptr<ui::NavigationController> currentModal_;
};
