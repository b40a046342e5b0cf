/*
 * Builds the home screen's grid from one static table and routes each tap through it. makeViews
 * lays out a button per table row, tagged with its entry, plus a row of account and exit buttons.
 * Verify finds the row by tag, applies the bank and sign-in gates, logs usage, then opens a
 * screen, random practice, the pre-exam list or the resume offer. viewDidLoad runs its steps in a
 * fixed order: navigation item, title, grid, announcements, first-login prompt and automatic
 * sign-in. viewDidAppear rereads the resume record that Verify checks, and the network objects are
 * kept in members until their delegate callbacks arrive.
 */
#include "home/MainInterfaceViewController1.h"

#include <algorithm>

#include "account/AccountSession.h"
#include "bank/QBHelperUpdate.h"
#include "core/session/AppDelegate.h"
#include "core/session/QBAppStatistics.h"
#include "core/session/QBHelper.h"
#include "core/session/QBNetworkHelper.h"
#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "account/PersonalDataViewController.h"
#include "account/RegisterViewController2.h"
#include "home/EvenMoreViewController.h"
#include "home/InformViewController.h"
#include "home/OfflineImport.h"
#include "home/content/ExamGuideViewController.h"
#include "home/content/ExamInfoViewController.h"
#include "home/content/LectureTeachViewController.h"
#include "home/content/VideoContentListViewController.h"
#include "home/content/VideoFreeListViewController.h"
#include "platform/os/Application.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "practice/functions/ChaptListViewController.h"
#include "practice/functions/ExamSettingViewControllers.h"
#include "practice/functions/FastLearnViewControllers.h"
#include "practice/functions/FindTestViewController.h"
#include "practice/functions/SimulateExamsViewController.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/functions/TestBuilder.h"
#include "practice/answering/TestPager.h"

namespace {

// Fetched again on every call rather than cached.
std::shared_ptr<AppDelegate> app() { return QBHelper::getAppdelegate(); }

// Each button is drawn 6 points smaller than its cell, so neighbouring buttons keep a gap.
constexpr double kCellWidth = 100, kCellHeight = 84, kGridLeft = 10, kGridTop = 10;
// Three columns on the phone; a wider screen takes as many as fit, up to six (three rows).
constexpr int kFewestColumns = 3, kMostColumns = 6;

}  // namespace

// Built once, on the first call, as a function-local static. The row order is the grid order, so
// ExamInfo (tag 0) stands thirteenth.
const std::vector<MainInterfaceViewController1::GridButton>& MainInterfaceViewController1::gridButtons() {
    using E = GridEntry;
    using M = StudyFunction;
    // Fields are positional in GridButton's order, and the later fields take their defaults. For
    // example, ExamGuide's false needsLogin lets it open without sign-in, and ExamInfo needs
    // neither the bank nor a sign-in.
    static const std::vector<GridButton> buttons = {
        {E::ChapterPractice, "btn_chapter_practice", "章节练习", "canon_section_exercise_up", "canon_section_exercise_down",
         M::None, "ChapterCategory", "", true, true, SimulateExamsViewController::kIdentifier},
        {E::MockExam, "btn_simulation_test", "模拟考试", "canon_simulate_exam_up", "canon_simulate_exam_down", M::MockExam,
         "SimulationExam", "", true, true, ExamSetting1ViewController::kIdentifier},
        {E::ExamGuide, "btn_exam_guide", "考试指南", "canon_examgride_up", "canon_examgride_down", M::None, "ExamGuide", "",
         true, false, ExamGuideViewController::kIdentifier},
        {E::RandomPractice, "btn_random_practice", "随机练习", "canon_random_exercise_up", "canon_random_exercise_down",
         M::None, "RandomExam", "", true, true, "", "", Opens::RandomPractice},
        {E::QuickPractice, "btn_fast_learning", "快速练习", "canon_fast_learning_up", "canon_fast_learning_down",
         M::QuickPractice, "ChapterQuickExercises", "", true, true, FastLearnViewController::kIdentifier},
        {E::Favourites, "btn_myFavorite", "我的收藏", "canon_myfav_up", "canon_myfav_down", M::Favourites, "MyFavorites", "",
         true, true, "myFavorites"},
        {E::WrongRedo, "btn_error_redo", "错题重做", "canon_errorredo_up", "canon_errorredo_down", M::WrongRedo, "WrongRedo",
         "", true, true, "errorRedoList"},
        {E::LearningRecord, "btn_learningRecord", "学习记录", "canon_learning_records_up", "canon_learning_records_down",
         M::None, "LearnRecord", "", true, true, "mainLearningRecord", "学习记录"},
        {E::TestsRank, "btn_testsRank", "试题排行", "canon_test_chart_up", "canon_test_chart_down", M::None, "TestRanking", "",
         true, true, "testsRank"},
        {E::FindTest, "btn_find_tests", "查找试题", "canon_findtest_up", "canon_findtest_down", M::None, "findTest", "查找试题",
         true, true, FindTestViewController::kIdentifier},
        {E::Statistics, "btn_statistics", "统计分析", "canon_analy_up", "canon_analy_down", M::None, "StatisticalAnalysis", "",
         true, true, "statistics"},
        {E::Notes, "btn_note", "我的笔记", "canon_note_up", "canon_note_down", M::None, "MyNote", "", true, true, "mainNote",
         "我的笔记"},
        {E::ExamInfo, "btn_examInfo", "考试资讯", "canon_examinfo_up", "canon_examinfo_down", M::None, "ExamWebSite", "", false,
         false, ExamInfoViewController::kIdentifier, "考试资讯"},
        {E::FreeVideo, "btn_freeVideo", "免费视频", "canon_freevideo_up", "canon_freevideo_down", M::None, "VideoFreeList", "",
         false, true, VideoFreeListViewController::kIdentifier, "免费视频"},
        {E::VideoTutorial, "btn_videoTutorial", "视频教程", "canon_videoteaching_up", "canon_videoteaching_down", M::None,
         "VideoContentList", "", false, true, VideoContentListViewController::kIdentifier, "视频教程"},
        {E::Dictionary, "btn_dictionary", "英语词典", "canon_dictionary_up", "canon_dictionary_down", M::None,
         "EnglishDictionary", "", false, true, "englishDictionary"},
        {E::LectureTeach, "btn_LectureTeach", "讲义教学", "canon_lecture_teach_up", "canon_lecture_teach_down", M::None,
         "LectureTeach", "", true, true, LectureTeachViewController::kIdentifier, "讲义教学"},
        {E::ExamYaTi, "btn_examYaTi", "考前押题", "canon_test_yati_up", "canon_test_yati_down", M::PreExam, "ExamYaTiView", "",
         true, true, ChaptListViewController::kIdentifier, "", Opens::PreExamList},
    };
    return buttons;
}

// A linear search comparing the tag with each entry's enum value. Tags 12 and 14 have no entry and
// give nullptr. The pointer refers to the static table, so it stays valid.
const MainInterfaceViewController1::GridButton* MainInterfaceViewController1::gridRow(int tag) {
    for (const auto& g : gridButtons())
        if (static_cast<int>(g.entry) == tag) return &g;
    return nullptr;
}

// Gives nullptr before makeViews has run or for an entry with no button.
std::shared_ptr<ui::Button> MainInterfaceViewController1::button(GridEntry entry) const {
    auto it = buttons_.find(entry);
    return it == buttons_.end() ? nullptr : it->second;
}

void MainInterfaceViewController1::makeViews() {
    auto v = view();
    v->setBackgroundColor(ui::Color::rgb255(236, 239, 243));
    // Below the navigation bar, which lies over the top of the view.
    theScroller_ = v->add<ui::ScrollView>(kit::contentFrame(*v));
    theScroller_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    theScroller_->setIdentifier("theScroller");
    auto weak = weakSelf<MainInterfaceViewController1>();

    // The grid stands in the middle of the screen's width.
    const double width = theScroller_->bounds().width();
    // Sets how many 100-point cells fit after the side margins, clamped to between 3 and 6. For
    // example, a width of 320 gives (320 − 20) / 100 = 3 columns, and a width of 768 gives 7,
    // which is clamped to 6.
    const size_t columns = static_cast<size_t>(
        std::clamp(static_cast<int>((width - 2 * kGridLeft) / kCellWidth), kFewestColumns, kMostColumns));
    const double left = ui::centredX(width, static_cast<double>(columns) * kCellWidth);
    // Rounds up, so 18 entries in 3 columns make (18 + 2) / 3 = 6 rows, and 18 entries in 4
    // columns make 5 rows.
    const size_t rows = (gridButtons().size() + columns - 1) / columns;
    size_t i = 0;
    for (const auto& g : gridButtons()) {
        // Fills rows left to right. With 3 columns, i = 4 lands in column 1 of row 1, at x = left
        // + 100 and y = 94, with a size of 94 × 78.
        ui::Rect frame(left + static_cast<double>(i % columns) * kCellWidth,
                       kGridTop + static_cast<double>(i / columns) * kCellHeight, kCellWidth - 6, kCellHeight - 6);
        auto b = theScroller_->add<ui::Button>(ui::Button::Type::Custom, frame);
        // The tag is the only link back to the table row: Verify reads it through gridRow.
        b->setTag(static_cast<int>(g.entry));
        b->setIdentifier(g.outlet);
        b->setTitle(g.caption);
        b->setTitleColor(ui::Color::whiteColor());
        // Pushes the caption 44 points down inside the button.
        b->titleEdgeInsets = ui::EdgeInsets{44, 0, 0, 0};
        b->setBackgroundColor(ui::Color::rgb255(52, 132, 200));
        b->setCornerRadius(6);
        b->addTarget(weak, ui::TouchUpInside, [this](ui::Control& c) { Verify(static_cast<ui::Button&>(c)); });
        // Keeps the buttons by entry so that button() and viewDidLoad can reach them.
        buttons_[g.entry] = b;
        ++i;
    }

    // The account and application buttons under the grid.
    struct Action {
        const char* title;
        void (MainInterfaceViewController1::*run)(ui::Button&);
    };
    // The "注销" button also goes to registClick, which tells the two apart by the title. "退出" has
    // no member function and is handled by exitApp.
    const Action actions[] = {{"登录", &MainInterfaceViewController1::loginClick},
                              {"注册", &MainInterfaceViewController1::registClick},
                              {"注销", &MainInterfaceViewController1::registClick},
                              {"退出", nullptr}};
    // Places the row just under the grid. For example, 6 rows give y = 10 + 504 + 6 = 520.
    double x = left, y = kGridTop + static_cast<double>(rows) * kCellHeight + 6;
    for (const auto& a : actions) {
        auto b = theScroller_->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect(x, y, 70, 34));
        b->setTitle(a.title);
        // The identifier is the title with a prefix, for example "home_登录".
        b->setIdentifier(std::string("home_") + a.title);
        auto run = a.run;
        b->addTarget(weak, ui::TouchUpInside, [this, run](ui::Control& c) {
            if (run)
                (this->*run)(static_cast<ui::Button&>(c));
            else
                exitApp();
        });
        // Each button is 70 points wide, which leaves a 6-point gap.
        x += 76;
    }
    // The content reaches 80 points below the button row's top, so the 34-point buttons stay
    // reachable by scrolling.
    theScroller_->setContentSize({width, y + 80});
}

void MainInterfaceViewController1::viewDidLoad() {
    auto delegate = app();
    // 1, 2. The signed-in user; the navigation item whose title the subject's name makes.
    bool loggedIn = AccountSession::isLoggedIn();
    // The sign-in state is read before any step runs. The title that follows is set at once when
    // the session already holds the app's name; otherwise the app info is requested.
    delegate->setMainNavigationItem(*this);
    // 3. The title.
    if (!delegate->userSession()["appInfo"]["Name"].stringValue().empty())
        QBNetworkHelper::setMinNavigationTitle();
    else
        QBNetworkHelper::getAppInfo(QBHelper::getSubjectEName());
    // 4. The grid.
    makeViews();
    // makeViews has just made a button for every entry, so button() is not null here. A missing
    // picture leaves the colour set in makeViews.
    for (const auto& g : gridButtons()) {
        auto b = button(g.entry);
        b->setExclusiveTouch(true);
        if (auto up = ui::Image::imageNamed(g.normal)) b->setBackgroundImage(up->stretchableImageWithLeftCapWidth(0, 0));
        if (auto down = ui::Image::imageNamed(g.highlighted))
            b->setBackgroundImage(down->stretchableImageWithLeftCapWidth(0, 0), ui::StateHighlighted);
    }
    // 5. The announcements, once per launch.
    if (delegate->isFirstOpenMain()) {
        getAnnouncement();
        // Cleared right after the request, so a failed request is not retried in this launch.
        delegate->setIsFirstOpenMain(false);
    }
    // 6. The first-login prompt, once per first login.
    if (loggedIn && AccountSession::userInfo()["LoginCount"].intValue() == 1 && delegate->isfirstLogin()) {
        // Cleared before the prompt is shown, so the prompt appears only once even if the screen
        // loads again.
        delegate->setIsfirstLogin(false);
        firstLogin();
    }
    // 7. The automatic sign-in.
    if (shouldLogInAutomatically()) logInAutomatically();
}

// Every condition must hold: no user in the session, no logout by the user, the "isAutoLogon"
// default on, isUnLogon_ off, and saved credentials present. The && short-circuits, so the
// credentials are read last.
bool MainInterfaceViewController1::shouldLogInAutomatically() const {
    const auto& session = app()->userSession();
    return !session.contains("userInfo") && !session["isUserLogout"].boolValue() &&
           os::UserDefaults::standardUserDefaults().boolForKey("isAutoLogon") && !isUnLogon_ &&
           AccountSession::savedCredentials().has_value();
}

void MainInterfaceViewController1::logInAutomatically() {
    auto saved = AccountSession::savedCredentials();
    if (!saved) return;
    // This sign-in screen is never shown. It is kept in autologinVC_ so that it lives while its
    // sign-in runs, and its success callback is didLoginSuccess, which does nothing here.
    autologinVC_ = ScreenRegistry::instantiateAs<LoginViewController>(LoginViewController::kIdentifier);
    if (!autologinVC_) return;
    autologinVC_->setDelegate(self<LoginDelegate>());
    // The text fields receive the credentials only when they exist; the setters below always
    // receive them.
    if (autologinVC_->usernameField()) {
        autologinVC_->usernameField()->setText(saved->account);
        autologinVC_->pwdField()->setText(saved->secret);
    }
    autologinVC_->setUsernameFieldText(saved->account);
    autologinVC_->setPwdFieldText(saved->secret);
    autologinVC_->loginAction();
}

// Runs on each appearance, so Verify's resume check sees the latest record. The offline import is
// started each time as well.
void MainInterfaceViewController1::viewDidAppear(bool) {
    app()->setMainNavigationItem(*this);
    if (AccountSession::isLoggedIn()) getLastLearningRecordByUser();
    OfflineImport::start();
}

void MainInterfaceViewController1::getAnnouncement() {
    // Uses the first three characters of the build version, for example "2.3.1" becomes "2.3". A
    // shorter version is used whole.
    std::string version = os::Bundle::buildVersion().substr(0, 3);
    // Kept as a member so that it lives until didServiceAnnouncement arrives.
    systemBll_ = std::make_shared<System>();
    systemBll_->setDelegate(self<SystemDelegate>());
    systemBll_->getServiceAnnouncement(version, QBHelper::getSubjectEName());
}

void MainInterfaceViewController1::didServiceAnnouncement(bool ok, const os::Value& json) {
    // A failed request, or a body with no three-text lists, shows nothing.
    if (!ok) return;
    os::Value list = InformViewController::announcements(json["Body"]);
    if (list.empty()) return;
    // Stored in the session before the overlay is made, because the overlay reads its
    // announcements from "Inform".
    app()->userSession().set("Inform", list);
    informVC_ = ScreenRegistry::instantiateAs<InformViewController>(InformViewController::kIdentifier);
    if (informVC_) ScreenRegistry::showOverlay(informVC_);
}

// Captures weakly, so a pending alert does not keep the screen alive. "确定" opens the personal-data
// screen.
void MainInterfaceViewController1::firstLogin() {
    auto weak = weakSelf<MainInterfaceViewController1>();
    kit::alert(os::Bundle::localizedString("alertTitle"), os::Bundle::localizedString("firstLoginMessage"), {"取消"},
               {kit::AlertButton("确定", [weak] {
                   if (auto self = weak.lock()) self->push(PersonalDataViewController::kIdentifier);
               })});
}

// The title is set only when one is given; otherwise the screen keeps its own.
void MainInterfaceViewController1::push(const std::string& identifier, const std::string& title) {
    auto vc = ScreenRegistry::instantiate(identifier);
    if (!title.empty()) vc->setTitle(title);
    ScreenRegistry::push(*this, vc);
}

void MainInterfaceViewController1::Verify(ui::Button& sender) {
    const GridButton* row = gridRow(sender.tag());
    // A tag with no row does nothing.
    if (!row) return;
    // 1, 2. The bank gate.
    if (row->needsBank) {
        // Without the bank on the device, downLibrary starts the download and the tap ends there;
        // with it, downLibrary does nothing.
        bool present = QBHelperUpdate::isHavefileName();
        downLibrary(present);
        if (!present) return;
    }
    // 3. The function: module code, event, login gate, what it opens.
    if (row->module != StudyFunction::None) app()->setCurrentModule(row->module);
    // The current module is set before any gate. An event without a label is logged before the
    // sign-in gate, so a ChapterPractice tap counts even when the prompt stops it. FindTest's
    // labelled event is logged only after sign-in.
    const bool labelled = *row->eventLabel != '\0';
    if (!labelled) QBAppStatistics::logEvent(row->event);
    if (row->needsLogin && !requireLogin()) return;
    if (labelled) QBAppStatistics::logEvent(row->event, row->eventLabel);
    // Needs the network, then asks for 20 of the subject's questions. The result arrives in
    // didGetRandomTest.
    if (row->opens == Opens::RandomPractice) {
        if (!kit::reachableOrAlert()) return;
        randomBll_ = std::make_shared<RandomTest>();
        randomBll_->setDelegate(self<RandomTestDelegate>());
        randomBll_->getRandomTest(QBHelper::getSubjectEName(), "20");
        return;
    }
    // Only rows with a study function can offer the resume: MockExam, QuickPractice, Favourites,
    // WrongRedo and ExamYaTi.
    if (row->module != StudyFunction::None && isHaveRecord(row->module)) return alertViewBlock(row->screen, false);
    if (row->opens == Opens::PreExamList) return pushExamYaTi();
    push(row->screen, row->title);
}

// Returns false at once while the prompt is still showing, so the caller stops. The prompt's "登录"
// opens the sign-in screen modally.
bool MainInterfaceViewController1::requireLogin(bool) {
    if (AccountSession::isLoggedIn()) return true;
    auto weak = weakSelf<MainInterfaceViewController1>();
    kit::alert(
        os::Bundle::localizedString("alertTitle"), "该功能需要登录后才能使用，请登录", {"取消"},
        {kit::AlertButton("登录", [weak] {
            if (auto self = weak.lock())
                self->configModalviewController(
                    ScreenRegistry::instantiate(LoginViewController::kIdentifier, self->storyboard()));
        })});
    return false;
}

void MainInterfaceViewController1::downLibrary(bool present) {
    if (present) return;
    // All five session flags are reset before a new download starts.
    QBHelperUpdate::setDownSessionFlags(false, false, false, false, false);
    // The completion runs on the update screen's worker; it reaches the side menu on the main
    // thread, through the delegate, whichever menu is there by then.
    QBHelperUpdate::downloadDBWithCancelBlock(
        [] {},
        [](bool) {
            // Runs on the worker before the hop to the main thread.
            QBHelperUpdate::refreshJsonObject();
            os::dispatch::mainAsync([] {
                // Skipped when there is no side menu or it is of another class.
                auto menu = std::dynamic_pointer_cast<EvenMoreViewController>(app()->evenMoreVC());
                if (!menu) return;
                menu->setEvenMoreArray(EvenMoreViewController::loadArrayData());
                menu->updateUI();
            });
        },
        [] {});
}

void MainInterfaceViewController1::didGetRandomTest(bool ok, const os::Value& json) {
    if (!ok) {
        // LoginState 2 ends without an alert. Other failures show the server's text, or
        // "nodataMessage" when it has none.
        if (json["LoginState"].intValue() == 2) return;
        kit::alert(os::Bundle::localizedString("alertTitle"),
                   kit::failureText(json, os::Bundle::localizedString("nodataMessage")), {"OK"});
        return;
    }
    auto questions = TestBuilder::changeJSonToTestArrayByDB(json["Body"]);
    // A body that yields no questions, or an empty list, gets the no-data alert instead of an
    // empty answering screen.
    if (!questions || questions->empty()) {
        kit::alert(os::Bundle::localizedString("alertTitle"), os::Bundle::localizedString("nodataMessage"), {"OK"});
        return;
    }
    // Random practice does not save a record or allow saving, and it opens in testMode_.
    pushExamming(*this, {.testPager = std::make_shared<TestPager>(questions),
                         .originalMode = testMode_,
                         .isAllow = false,
                         .unSaveRecord = true});
}

void MainInterfaceViewController1::pushExamYaTi() {
    // The chapter list of the pre-exam questions, which titles itself.
    auto vc = ScreenRegistry::instantiate(ChaptListViewController::kIdentifier);
    // setUp runs only when the screen is a ChaptListViewController, but the screen is pushed
    // either way.
    if (auto list = std::dynamic_pointer_cast<ChaptListViewController>(vc)) list->setUp({.examYaTi = true});
    ScreenRegistry::push(*this, vc);
}

void MainInterfaceViewController1::loginClick(ui::Button& sender) {
    // Acts only while the button's title is "登录".
    if (sender.currentTitle() == "登录") push(LoginViewController::kIdentifier);
}

// Shared by the "注册" and "注销" buttons; the current title picks the branch. Any other title does
// nothing.
void MainInterfaceViewController1::registClick(ui::Button& sender) {
    std::string title = sender.currentTitle();
    if (title == "注册") return push(RegisterViewController2::kIdentifier);
    if (title != "注销") return;
    auto weak = weakSelf<MainInterfaceViewController1>();
    // The logout happens only after confirmation, with a toast first.
    kit::alert("", "您确定要注销此帐号吗？", {"取消"}, {kit::AlertButton("确定", [weak] {
                   if (auto self = weak.lock()) {
                       kit::toast("已注销");
                       self->Canceled();
                   }
               })});
}

// The user's own logout: no later home screen or start signs the account in again.
void MainInterfaceViewController1::Canceled() { AccountSession::logout(true); }

void MainInterfaceViewController1::exitApp() {
    // Confirming ends the process with status 0.
    kit::alert("退出Velmora", "您确定要退出吗？", {"取消"}, {kit::AlertButton("确定", [] { os::Application::exit(0); })});
}

void MainInterfaceViewController1::configModalviewController(const ui::ViewController::Ptr& vc) {
    auto weak = weakSelf<MainInterfaceViewController1>();
    // Wraps the screen in a new navigation controller with a back action. currentModal_ keeps that
    // controller until the back action clears it.
    currentModal_ = ScreenRegistry::presentWithBack(*this, vc, std::make_shared<ui::NavigationController>(), [weak] {
        if (auto self = weak.lock()) self->closeCurrentModalViewController();
    });
}

// Dropping the only reference held here is what lets the modal go.
void MainInterfaceViewController1::closeCurrentModalViewController() { currentModal_.reset(); }

// ---- Resume

void MainInterfaceViewController1::getLastLearningRecordByUser() {
    // Reset first, so a signed-out user is left with no record.
    lastLearningRecordDic_.reset();
    if (!AccountSession::isLoggedIn()) return;
    // The record is read under the signed-in user's name.
    lastLearningRecordDic_ = ResumePoint::read(AccountSession::userInfo()["UserName"].stringValue());
}

// False when no record was read. Otherwise the record must match the current subject and this
// study function.
bool MainInterfaceViewController1::isHaveRecord(StudyFunction module) {
    return lastLearningRecordDic_ && ResumePoint::isHaveRecord(*lastLearningRecordDic_, QBHelper::getSubjectEName(), module);
}

PracticeResumeDict MainInterfaceViewController1::processingData() {
    // Gives an empty dictionary when there is no record.
    return lastLearningRecordDic_ ? ResumePoint::processingData(*lastLearningRecordDic_) : PracticeResumeDict{};
}

void MainInterfaceViewController1::pushToExamingVC(const PracticeResumeDict& d, bool isAllowSave) {
    auto setup = resumeSetup(d);
    // A record that cannot be rebuilt opens nothing. Otherwise the caller's save choice replaces
    // the one in the setup.
    if (!setup) return;
    setup->isAllow = isAllowSave;
    pushExamming(*this, *setup);
}

// "否" opens the function's own screen without a title, or the pre-exam list when the current
// module is PreExam. "是" rebuilds the last practice and opens it.
void MainInterfaceViewController1::alertViewBlock(const std::string& identifier, bool isAllowSave) {
    auto weak = weakSelf<MainInterfaceViewController1>();
    kit::alert(os::Bundle::localizedString("alertTitle"), "回到上次练习的试题",
               kit::AlertButton("否",
                                [weak, identifier] {
                                    if (auto self = weak.lock()) {
                                        if (app()->currentModule() == StudyFunction::PreExam) return self->pushExamYaTi();
                                        self->push(identifier);
                                    }
                                }),
               {kit::AlertButton("是", [weak, isAllowSave] {
                   if (auto self = weak.lock()) self->pushToExamingVC(self->processingData(), isAllowSave);
               })});
}
