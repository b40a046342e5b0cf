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

    const std::shared_ptr<ui::TableView>& evenMoreTableView() const { return evenMoreTableView_; }
    const Rows& evenMoreArray() const { return evenMoreArray_; }
    void setEvenMoreArray(Rows rows) { evenMoreArray_ = std::move(rows); }
    ui::View& notLoggedinView() { return *notLoggedinView_; }
    ui::View& hasLoggedonView() { return *hasLoggedonView_; }
    ui::ImageView& userHeaderImageView() { return *userHeaderImageView_; }
    bool isIntoCenter() const { return isIntoCenter_; }
    const std::shared_ptr<ui::NavigationController>& currentModalViewController() const { return currentModal_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Rows.
    void pushViewController(const std::string& title);
    void toSelectSubject();
    void pushToWebView();
    void examineUpdate();
    void downLibrary();
    void updateUI();
    // The update badge of a cell: shown while list holds a package, at most once.
    static void updateImage(const os::Value& list, ui::TableViewCell& cell, int imageTag);

    // Header.
    void userLoginClicked();
    void userCenterClicked();
    void toCenterClick();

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
