/*
 * Builds and drives the side menu: two header panels share one frame above a table, and only the
 * panel for the current login state is visible. The controller is the table's data source and
 * delegate. Row titles from loadArrayData are the keys that kRowImages and pushViewController
 * match, so all three must agree byte for byte. Most rows instantiate a registered screen and
 * present it through configModalviewController, which keeps the navigation controller in
 * currentModal_ until its back action clears it. The update check and library download run through
 * QBHelperUpdate and return to the main thread to reload the table.
 */
#include "home/EvenMoreViewController.h"

#include "account/AccountSession.h"
#include "account/FeedbackViewController.h"
#include "account/PersonalDataViewController.h"
#include "bank/QBHelperUpdate.h"
#include "choice/SelectSubjectViewController.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/ScreenRegistry.h"
#include "core/session/ScreenKit.h"
#include "home/SettingViewController.h"
#include "home/SoftShareViewController.h"
#include "home/content/SoftUsinghelpContentViewController.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "practice/functions/FindTestViewController.h"

namespace {

// Shorthand for the shared app delegate, fetched from QBHelper on each call rather than cached.
std::shared_ptr<AppDelegate> app() { return QBHelper::getAppdelegate(); }

// The icons for one row title: the normal image and the one shown while the row is highlighted.
struct RowImages {
    const char* title;
    const char* image;
    const char* highlighted;
};
// Searched by exact title in cellForRowAtIndexPath. Every title that loadArrayData returns has an
// entry here, so every row gets both icons.
constexpr RowImages kRowImages[] = {
    {"选择科目", "even_selectsubject", "even_selectsubject_down"}, {"软件设置", "even_setting", "even_setting_down"},
    {"查找试题", "even_searchtest", "even_searchtest_down"},       {"意见反馈", "even_feedback", "even_feedback_down"},
    {"软件分享", "even_softshare", "even_softshare_down"},         {"检查更新", "even_checkupdate", "even_checkupdate_down"},
    {"关于软件", "even_aboutsoft", "even_aboutsoft_down"},
};

// Adds a rounded blue button with a white title to parent and returns it. The caller wires up its
// action, and the identifier names the button for lookup.
std::shared_ptr<ui::Button> headerButton(ui::View& parent, ui::Rect frame, const std::string& title, const std::string& id) {
    auto b = parent.add<ui::Button>(ui::Button::Type::Custom, frame);
    b->setTitle(title);
    b->setTitleColor(ui::Color::whiteColor());
    b->setIdentifier(id);
    b->setBackgroundColor(ui::Color::rgb255(40, 120, 190));
    b->setCornerRadius(4);
    return b;
}

// The image of a picture name as a view, or a plain view when the bundle lacks it.
std::shared_ptr<ui::ImageView> pictureView(const std::string& name, ui::Rect frame) {
    auto v = std::make_shared<ui::ImageView>(frame);
    v->setImage(ui::Image::imageNamed(name));
    return v;
}

}  // namespace

// Four sections, holding three rows, two, one and one. A fresh value is returned on each call so
// callers can replace evenMoreArray_ wholesale.
EvenMoreViewController::Rows EvenMoreViewController::loadArrayData() {
    return {{"选择科目", "软件设置", "查找试题"}, {"意见反馈", "软件分享"}, {"检查更新"}, {"关于软件"}};
}

// Both header panels use the rect (0,20,w,90) and overlap, so one of them must always be hidden.
// The table starts at y=110, just below them, and stretches with the view's height.
void EvenMoreViewController::makeViews() {
    auto v = view();
    double w = ui::SidePanelController::kLeftWidth;
    v->setBackgroundColor(ui::Color::rgb255(38, 42, 48));
    // Used as the action target of both header buttons instead of a strong reference to the
    // controller.
    auto weak = weakSelf<EvenMoreViewController>();

    notLoggedinView_ = v->add<ui::View>(ui::Rect(0, 20, w, 90));
    notLoggedinView_->setIdentifier("notLoggedinView");
    auto hint = notLoggedinView_->add<ui::Label>(ui::Rect(15, 10, w - 30, 24), "您还没有登录");
    hint->setTextColor(ui::Color::lightGrayColor());
    hint->setBackgroundColor(ui::Color::clearColor());
    auto login = headerButton(*notLoggedinView_, ui::Rect(15, 44, 100, 34), "登录", "menuLoginButton");
    login->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { userLoginClicked(); });

    hasLoggedonView_ = v->add<ui::View>(ui::Rect(0, 20, w, 90));
    hasLoggedonView_->setIdentifier("hasLoggedonView");
    // Added before the photo view at the same 64x64 frame, so the photo view sits on top of it.
    hasLoggedonView_->addSubview(AccountSession::defaultHeadView(ui::Rect(15, 10, 64, 64)));
    userHeaderImageView_ = hasLoggedonView_->add<ui::ImageView>(ui::Rect(15, 10, 64, 64));
    userHeaderImageView_->setIdentifier("userHeaderImageView");
    nickNameLabel_ = hasLoggedonView_->add<ui::Label>(ui::Rect(90, 12, w - 100, 24));
    nickNameLabel_->setTag(kNickNameTag);
    nickNameLabel_->setTextColor(ui::Color::whiteColor());
    nickNameLabel_->setBackgroundColor(ui::Color::clearColor());
    auto center = headerButton(*hasLoggedonView_, ui::Rect(90, 44, 100, 30), "个人中心", "menuCenterButton");
    center->addTarget(weak, ui::TouchUpInside, [this](ui::Control&) { userCenterClicked(); });
    // Starts hidden; viewWillAppear decides which panel shows on each appearance.
    hasLoggedonView_->setHidden(true);

    evenMoreTableView_ = v->add<ui::TableView>(ui::Rect(0, 110, w, v->bounds().height() - 110));
    evenMoreTableView_->setAutoresizingMask(ui::FlexibleHeight);
    evenMoreTableView_->setIdentifier("evenMoreTable");
    evenMoreTableView_->separatorStyle = ui::TableView::SeparatorStyle::None;
    evenMoreTableView_->setDataSource(self<ui::TableViewDataSource>());
    evenMoreTableView_->setDelegate(self<ui::TableViewDelegate>());
}

void EvenMoreViewController::viewDidLoad() {
    makeViews();
    // Tiles the pattern image when the bundle has it; otherwise uses the same flat colour as the
    // menu's view.
    if (auto pattern = ui::Image::imageNamed("even_item_background"))
        evenMoreTableView_->setBackgroundColor(ui::Color::pattern(pattern));
    else
        evenMoreTableView_->setBackgroundColor(ui::Color::rgb255(38, 42, 48));
}

void EvenMoreViewController::viewWillAppear(bool) {
    // The header shows the session as it is: a sign-in or logout on another screen (the home
    // screen's, a sign-in the menu did not open) told the menu nothing.
    if (AccountSession::isLoggedIn())
        didLoginSuccess();
    else
        showLoggedOutHeader();
    // The rows are rebuilt on every appearance, which also replaces any list set earlier through
    // setEvenMoreArray.
    evenMoreArray_ = loadArrayData();
    evenMoreTableView_->reloadData();
}

// Returns at once before the view loads, because the label and image view only exist after
// makeViews.
void EvenMoreViewController::showUser() {
    if (!isViewLoaded()) return;
    bool loggedIn = AccountSession::isLoggedIn();
    os::Value info = AccountSession::userInfo();
    // The name is cleared when nobody is logged in, so a previous user's name does not remain.
    nickNameLabel_->setText(loggedIn ? nickNameOf(info) : "");
    // The photo saved under the account name, else the one under the e-mail address.
    ui::Image::Ptr photo;
    // Tries the keys in order and stops at the first photo found. For example, if "UserName" has
    // no saved photo but "Email" does, the second pass picks the e-mail one. When logged out, the
    // loop breaks at once and the image is set to null.
    for (const char* key : {"UserName", "Email"}) {
        if (!loggedIn || photo) break;
        photo = AccountSession::headPhoto(info[key].stringValue());
    }
    userHeaderImageView_->setImage(photo);
}

// One section per inner list; a section or row index past the current rows makes at() throw here
// and below.
int EvenMoreViewController::numberOfSectionsInTableView(ui::TableView&) { return static_cast<int>(evenMoreArray_.size()); }

int EvenMoreViewController::numberOfRowsInSection(ui::TableView&, int section) {
    return static_cast<int>(evenMoreArray_.at(static_cast<size_t>(section)).size());
}

std::shared_ptr<ui::TableViewCell> EvenMoreViewController::cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    const std::string& title = evenMoreArray_.at(static_cast<size_t>(ip.section)).at(static_cast<size_t>(ip.row));
    // The update row uses its own reuse identifier, so a cell carrying the badge is only ever
    // reused for that row.
    bool update = title == "检查更新";
    std::string id = update ? "updateCell" : "evenMoreCell";
    auto cell = tv.dequeueReusableCellWithIdentifier(id);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, id);
    double w = tv.bounds().width();
    // The selected and normal backgrounds and the 2-point split line at the top are set again on
    // every call, including for reused cells, and each is sized to the table's current width.
    cell->setSelectedBackgroundView(pictureView("even_cellbackground", ui::Rect(0, 0, w, 44)));
    for (const auto& row : kRowImages)
        if (title == row.title) {
            cell->imageView().setImage(ui::Image::imageNamed(row.image));
            cell->imageView().setHighlightedImage(ui::Image::imageNamed(row.highlighted));
        }
    cell->textLabel().setText(title);
    cell->textLabel().setTextColor(ui::Color::whiteColor());
    cell->textLabel().setBackgroundColor(ui::Color::clearColor());
    cell->setBackgroundView(pictureView("even_item_background", ui::Rect(0, 0, w, 44)));
    cell->backgroundView()->addSubview(pictureView("even_item_split", ui::Rect(0, 0, w, 2)));
    cell->setBackgroundColor(ui::Color::clearColor());
    // Shows or removes the badge according to update_list in the app delegate's downloaded
    // session.
    if (update) updateImage(app()->downSession()["jsonObject"]["update_list"], *cell, kBadgeTag);
    return cell;
}

// viewWithTag can find the cell itself; that result is ignored, so only a separate subview counts
// as the badge. With a non-empty array and no badge, a 30x20 badge is added at (130,10). If a
// badge already exists nothing is added, which keeps it to one. A missing, non-array or empty list
// removes an existing badge.
void EvenMoreViewController::updateImage(const os::Value& list, ui::TableViewCell& cell, int imageTag) {
    auto existing = cell.viewWithTag(imageTag);
    if (list.isArray() && !list.empty()) {
        if (existing && existing.get() != &cell) return;
        auto badge = pictureView("newContent.png", ui::Rect(130, 10, 30, 20));
        badge->setTag(imageTag);
        badge->setIdentifier("updateBadge");
        cell.addSubview(badge);
    } else if (existing && existing.get() != &cell) {
        existing->removeFromSuperview();
    }
}

void EvenMoreViewController::didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    // Deselects without animation; the row's title alone then picks the action.
    tv.deselectRowAtIndexPath(ip, false);
    pushViewController(evenMoreArray_.at(static_cast<size_t>(ip.section)).at(static_cast<size_t>(ip.row)));
}

// A title matching none of these branches does nothing.
void EvenMoreViewController::pushViewController(const std::string& title) {
    if (title == "选择科目") {
        toSelectSubject();
    } else if (title == "软件设置") {
        QBAppStatistics::logEvent("Setting");
        auto vc = ScreenRegistry::instantiate(SettingViewController::kIdentifier);
        // A screen that is not a SettingScreen is still presented, only without setIsTest(false).
        if (auto settings = std::dynamic_pointer_cast<SettingScreen>(vc)) settings->setIsTest(false);
        configModalviewController(vc);
    } else if (title == "查找试题") {
        // When QBHelperUpdate::isHavefileName reports no file, the library download starts instead
        // and no screen opens.
        if (!QBHelperUpdate::isHavefileName()) return downLibrary();
        QBAppStatistics::logEvent("FindTest");
        if (AccountSession::isLoggedIn()) return configModalviewController(ScreenRegistry::instantiate(FindTestViewController::kIdentifier));
        auto weak = weakSelf<EvenMoreViewController>();
        // When logged out, an alert offers login. Its button holds only a weak reference, so the
        // alert does not keep the menu alive.
        kit::alert(os::Bundle::localizedString("alertTitle"), os::Bundle::localizedString("unLogin"), {"取消"},
                   {kit::AlertButton("登录", [weak] {
                       if (auto self = weak.lock()) self->userLoginClicked();
                   })});
    } else if (title == "意见反馈") {
        QBAppStatistics::logEvent("Feedback");
        configModalviewController(ScreenRegistry::instantiate(FeedbackViewController::kIdentifier));
    } else if (title == "软件分享") {
        configModalviewController(ScreenRegistry::instantiate(SoftShareViewController::kIdentifier));
    } else if (title == "检查更新") {
        examineUpdate();
    } else if (title == "关于软件") {
        QBAppStatistics::logEvent("Above");
        // pushToWebView reads these two fields, so they must be set before it is called.
        htmlFileName_ = "AboutSoft.html";
        aboutTitle_ = "关于软件";
        pushToWebView();
    }
}

// Passes the subject list stored under "saveSubjectArr" through QuoteProduct::offered before
// setUp. The screen is also handed to the app delegate before it is presented.
void EvenMoreViewController::toSelectSubject() {
    QBAppStatistics::logEvent("ChooseSubject");
    auto vc = ScreenRegistry::instantiate(SelectSubjectViewController::kIdentifier);
    if (auto subjects = std::dynamic_pointer_cast<SelectSubjectViewController>(vc)) {
        auto stored = QuoteProduct::offered(os::UserDefaults::standardUserDefaults().arrayForKey("saveSubjectArr"));
        subjects->setUp({.array = stored, .arraycopy = {}, .seriesType = 4, .quoteName = std::nullopt});
    }
    app()->setViewController(vc);
    configModalviewController(vc);
}

// If the instantiated screen is not a SoftUsinghelpContentViewController, it gets only the title
// and no page setup.
void EvenMoreViewController::pushToWebView() {
    auto vc = ScreenRegistry::instantiate(SoftUsinghelpContentViewController::kIdentifier);
    if (auto page = std::dynamic_pointer_cast<SoftUsinghelpContentViewController>(vc))
        page->setUp({.htmlFileName = htmlFileName_, .navTitle = aboutTitle_});
    vc->setTitle(aboutTitle_);
    configModalviewController(vc);
}

// An absent, non-array or empty update_list means there is nothing to fetch, so only the
// up-to-date alert shows. Otherwise the session flags are set and the session is given this table
// before the download starts.
void EvenMoreViewController::examineUpdate() {
    QBAppStatistics::logEvent("CheckUpdate");
    auto& session = app()->downSession();
    const os::Value& list = session["jsonObject"]["update_list"];
    if (!list.isArray() || list.empty()) {
        kit::alert("提示", "该软件已是最新版本", {"确定"});
        return;
    }
    QBHelperUpdate::setDownSessionFlags(false, true, QBHelperUpdate::isHavefileName(), false, false);
    session.tableView = evenMoreTableView_;
    auto weak = weakSelf<EvenMoreViewController>();
    QBHelperUpdate::downloadDBWithCancelBlock([] {},
                                              [weak](bool) {
                                                  // If refreshJsonObject returns none, the reload is
                                                  // skipped; otherwise the table is reloaded
                                                  // synchronously on the main thread.
                                                  os::Value reply = QBHelperUpdate::refreshJsonObject();
                                                  if (reply.isNone()) return;
                                                  os::dispatch::syncOnMain([weak] {
                                                      if (auto self = weak.lock()) self->updateUI();
                                                  });
                                              },
                                              [] {});
}

// Runs the same download as the update check, but with the second flag false, and ignores
// refreshJsonObject's result. The rows are always rebuilt and the table reloaded, asynchronously
// on the main thread.
void EvenMoreViewController::downLibrary() {
    QBHelperUpdate::setDownSessionFlags(false, false, QBHelperUpdate::isHavefileName(), false, false);
    auto weak = weakSelf<EvenMoreViewController>();
    QBHelperUpdate::downloadDBWithCancelBlock([] {},
                                              [weak](bool) {
                                                  QBHelperUpdate::refreshJsonObject();
                                                  os::dispatch::mainAsync([weak] {
                                                      if (auto self = weak.lock()) {
                                                          self->setEvenMoreArray(loadArrayData());
                                                          self->updateUI();
                                                      }
                                                  });
                                              },
                                              [] {});
}

// Does nothing when the table was never made.
void EvenMoreViewController::updateUI() {
    if (evenMoreTableView_) evenMoreTableView_->reloadData();
}

// Presents vc with a back action and stores the returned navigation controller in currentModal_.
// The back action reaches the menu only through a weak reference.
void EvenMoreViewController::configModalviewController(const ui::ViewController::Ptr& vc) {
    auto weak = weakSelf<EvenMoreViewController>();
    currentModal_ = ScreenRegistry::presentWithBack(*this, vc, nullptr, [weak] {
        if (auto self = weak.lock()) self->closeCurrentModalViewController();
    });
}

// Releases the menu's reference to the presented navigation controller.
void EvenMoreViewController::closeCurrentModalViewController() { currentModal_.reset(); }

// The login screen is presented modally and not kept in currentModal_. The menu is set as its
// LoginDelegate when the screen has that type.
void EvenMoreViewController::userLoginClicked() {
    auto vc = ScreenRegistry::instantiate(LoginViewController::kIdentifier, storyboard());
    if (auto login = std::dynamic_pointer_cast<LoginViewController>(vc)) login->setDelegate(self<LoginDelegate>());
    ScreenRegistry::presentModal(*this, vc);
}

void EvenMoreViewController::userCenterClicked() {
    isIntoCenter_ = true;
    toCenterClick();
}

void EvenMoreViewController::toCenterClick() {
    configModalviewController(ScreenRegistry::instantiate(MyCenterViewController::kIdentifier, storyboard()));
}

// Does nothing before the view loads; viewWillAppear calls it again when the session is logged in.
void EvenMoreViewController::didLoginSuccess() {
    if (!isViewLoaded()) return;
    showUser();
    notLoggedinView_->setHidden(true);
    hasLoggedonView_->setHidden(false);
}

// isIntoCenter_ is cleared even before the view loads. The panels are swapped first, then showUser
// clears the name and photo.
void EvenMoreViewController::showLoggedOutHeader() {
    isIntoCenter_ = false;
    if (!isViewLoaded()) return;
    notLoggedinView_->setHidden(false);
    hasLoggedonView_->setHidden(true);
    showUser();
}

// Logs the session out and reloads the rows. The header panels are left as they are; this method
// does not swap them.
void EvenMoreViewController::userLogout() {
    AccountSession::logout(true);
    isIntoCenter_ = false;
    updateUI();
}
