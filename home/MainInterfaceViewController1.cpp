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
#include "home/EvenMoreViewController.h"
#include "home/InformViewController.h"
#include "home/OfflineImport.h"
#include "platform/os/Application.h"
#include "platform/os/Bundle.h"
#include "platform/os/Dispatch.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "practice/functions/ChaptListViewController.h"
#include "practice/answering/ExammingHandOver.h"
#include "practice/functions/TestBuilder.h"
#include "practice/answering/TestPager.h"

namespace {

std::shared_ptr<AppDelegate> app() { return QBHelper::getAppdelegate(); }

constexpr double kCellWidth = 100, kCellHeight = 84, kGridLeft = 10, kGridTop = 10;
// Three columns on the phone; a wider screen takes as many as fit, up to six (three rows).
constexpr int kFewestColumns = 3, kMostColumns = 6;

}  // namespace

const std::vector<MainInterfaceViewController1::GridButton>& MainInterfaceViewController1::gridButtons() {
    static const std::vector<GridButton> buttons = {
        {"btn_chapter_practice", 1, "章节练习", "canon_section_exercise_up", "canon_section_exercise_down"},
        {"btn_simulation_test", 2, "模拟考试", "canon_simulate_exam_up", "canon_simulate_exam_down"},
        {"btn_exam_guide", 3, "考试指南", "canon_examgride_up", "canon_examgride_down"},
        {"btn_random_practice", 4, "随机练习", "canon_random_exercise_up", "canon_random_exercise_down"},
        {"btn_fast_learning", 5, "快速练习", "canon_fast_learning_up", "canon_fast_learning_down"},
        {"btn_myFavorite", 6, "我的收藏", "canon_myfav_up", "canon_myfav_down"},
        {"btn_error_redo", 7, "错题重做", "canon_errorredo_up", "canon_errorredo_down"},
        {"btn_learningRecord", 8, "学习记录", "canon_learning_records_up", "canon_learning_records_down"},
        {"btn_testsRank", 9, "试题排行", "canon_test_chart_up", "canon_test_chart_down"},
        {"btn_find_tests", 10, "查找试题", "canon_findtest_up", "canon_findtest_down"},
        {"btn_statistics", 11, "统计分析", "canon_analy_up", "canon_analy_down"},
        {"btn_note", 13, "我的笔记", "canon_note_up", "canon_note_down"},
        {"btn_examInfo", 0, "考试资讯", "canon_examinfo_up", "canon_examinfo_down"},
        {"btn_freeVideo", 15, "免费视频", "canon_freevideo_up", "canon_freevideo_down"},
        {"btn_videoTutorial", 16, "视频教程", "canon_videoteaching_up", "canon_videoteaching_down"},
        {"btn_dictionary", 17, "英语词典", "canon_dictionary_up", "canon_dictionary_down"},
        {"btn_LectureTeach", 18, "讲义教学", "canon_lecture_teach_up", "canon_lecture_teach_down"},
        {"btn_examYaTi", 19, "考前押题", "canon_test_yati_up", "canon_test_yati_down"},
    };
    return buttons;
}

std::optional<MainInterfaceViewController1::Function> MainInterfaceViewController1::functionOf(int tag) {
    using M = StudyFunction;
    switch (tag) {
        case 1: return Function{M::None, "ChapterCategory", true, true, "simulateExam"};
        case 2: return Function{M::MockExam, "SimulationExam", true, true, "examSetting1"};
        case 3: return Function{M::None, "ExamGuide", true, false, "examGuideList"};
        case 4: return Function{M::None, "RandomExam", true, true, ""};
        case 5: return Function{M::QuickPractice, "ChapterQuickExercises", true, true, "fastLearnList"};
        case 6: return Function{M::Favourites, "MyFavorites", true, true, "myFavorites"};
        case 7: return Function{M::WrongRedo, "WrongRedo", true, true, "errorRedoList"};
        case 8: return Function{M::None, "LearnRecord", true, true, "mainLearningRecord", "学习记录"};
        case 9: return Function{M::None, "TestRanking", true, true, "testsRank"};
        case 10: return Function{M::None, "", true, true, "findTest"};
        case 11: return Function{M::None, "StatisticalAnalysis", true, true, "statistics"};
        case 13: return Function{M::None, "MyNote", true, true, "mainNote", "我的笔记"};
        case 15: return Function{M::None, "VideoFreeList", false, true, "VideoFreeListVC", "免费视频"};
        case 16: return Function{M::None, "VideoContentList", false, true, "VideoContentListVC", "视频教程"};
        case 17: return Function{M::None, "EnglishDictionary", false, true, "englishDictionary"};
        case 18: return Function{M::None, "LectureTeach", true, true, "lectureTeach", "讲义教学"};
        case 19: return Function{M::PreExam, "ExamYaTiView", true, true, "chaptList1"};
        default: return std::nullopt;
    }
}

std::shared_ptr<ui::Button> MainInterfaceViewController1::button(int tag) const {
    if (tag == 0) return btn_examInfo_;
    auto it = buttons_.find(tag);
    return it == buttons_.end() ? nullptr : it->second;
}

void MainInterfaceViewController1::makeViews() {
    auto v = view();
    v->setBackgroundColor(ui::Color::rgb255(236, 239, 243));
    // Below the navigation bar, which lies over the top of the view.
    theScroller_ = v->add<ui::ScrollView>(kit::contentFrame(*v));
    theScroller_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    theScroller_->setIdentifier("theScroller");
    std::weak_ptr<ui::ViewController> owner = weak_from_this();

    // The grid stands in the middle of the screen's width.
    const double width = theScroller_->bounds().width();
    const size_t columns = static_cast<size_t>(
        std::clamp(static_cast<int>((width - 2 * kGridLeft) / kCellWidth), kFewestColumns, kMostColumns));
    const double left = ui::centredX(width, static_cast<double>(columns) * kCellWidth);
    const size_t rows = (gridButtons().size() + columns - 1) / columns;
    size_t i = 0;
    for (const auto& g : gridButtons()) {
        ui::Rect frame(left + static_cast<double>(i % columns) * kCellWidth,
                       kGridTop + static_cast<double>(i / columns) * kCellHeight, kCellWidth - 6, kCellHeight - 6);
        auto b = theScroller_->add<ui::Button>(ui::Button::Type::Custom, frame);
        b->setTag(g.tag);
        b->setIdentifier(g.outlet);
        b->setTitle(g.caption);
        b->setTitleColor(ui::Color::whiteColor());
        b->titleEdgeInsets = ui::EdgeInsets{44, 0, 0, 0};
        b->setBackgroundColor(ui::Color::rgb255(52, 132, 200));
        b->setCornerRadius(6);
        if (g.tag == 0) {
            b->addTarget(owner, ui::TouchUpInside, [this](ui::Control&) { ExamInfoClick(); });
            btn_examInfo_ = b;
        } else {
            b->addTarget(owner, ui::TouchUpInside, [this](ui::Control& c) { Verify(static_cast<ui::Button&>(c)); });
            buttons_[g.tag] = b;
        }
        ++i;
    }

    // The account and application buttons under the grid.
    struct Action {
        const char* title;
        void (MainInterfaceViewController1::*run)(ui::Button&);
    };
    const Action actions[] = {{"登录", &MainInterfaceViewController1::loginClick},
                              {"注册", &MainInterfaceViewController1::registClick},
                              {"注销", &MainInterfaceViewController1::registClick},
                              {"退出", nullptr}};
    double x = left, y = kGridTop + static_cast<double>(rows) * kCellHeight + 6;
    for (const auto& a : actions) {
        auto b = theScroller_->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect(x, y, 70, 34));
        b->setTitle(a.title);
        b->setIdentifier(std::string("home_") + a.title);
        auto run = a.run;
        b->addTarget(owner, ui::TouchUpInside, [this, run](ui::Control& c) {
            if (run)
                (this->*run)(static_cast<ui::Button&>(c));
            else
                exitApp();
        });
        x += 76;
    }
    theScroller_->setContentSize({width, y + 80});
}

void MainInterfaceViewController1::viewDidLoad() {
    auto delegate = app();
    // 1, 2. The signed-in user; the navigation item whose title the subject's name makes.
    bool loggedIn = AccountSession::isLoggedIn();
    delegate->setMainNavigationItem(*this);
    // 3. The title.
    if (!delegate->userSession()["appInfo"]["Name"].stringValue().empty())
        QBNetworkHelper::setMinNavigationTitle();
    else
        QBNetworkHelper::getAppInfo(QBHelper::getSubjectEName());
    // 4. The grid.
    makeViews();
    for (const auto& g : gridButtons()) {
        auto b = button(g.tag);
        b->setExclusiveTouch(true);
        if (auto up = ui::Image::imageNamed(g.normal)) b->setBackgroundImage(up->stretchableImageWithLeftCapWidth(0, 0));
        if (auto down = ui::Image::imageNamed(g.highlighted))
            b->setBackgroundImage(down->stretchableImageWithLeftCapWidth(0, 0), ui::StateHighlighted);
    }
    // 5. The announcements, once per launch.
    if (delegate->isFirstOpenMain()) {
        getAnnouncement();
        delegate->setIsFirstOpenMain(false);
    }
    // 6. The first-login prompt, once per first login.
    if (loggedIn && AccountSession::userInfo()["LoginCount"].intValue() == 1 && delegate->isfirstLogin()) {
        delegate->setIsfirstLogin(false);
        firstLogin();
    }
    // 7. The automatic sign-in.
    if (shouldLogInAutomatically()) logInAutomatically();
}

bool MainInterfaceViewController1::shouldLogInAutomatically() const {
    const auto& session = app()->userSession();
    return !session.contains("userInfo") && !session["isUserLogout"].boolValue() &&
           os::UserDefaults::standardUserDefaults().boolForKey("isAutoLogon") && !isUnLogon_ &&
           AccountSession::savedCredentials().has_value();
}

void MainInterfaceViewController1::logInAutomatically() {
    auto saved = AccountSession::savedCredentials();
    if (!saved) return;
    autologinVC_ = ScreenRegistry::instantiateAs<LoginViewController>(LoginViewController::kIdentifier);
    if (!autologinVC_) return;
    autologinVC_->setDelegate(self<LoginDelegate>());
    if (autologinVC_->usernameField()) {
        autologinVC_->usernameField()->setText(saved->account);
        autologinVC_->pwdField()->setText(saved->secret);
    }
    autologinVC_->setUsernameFieldText(saved->account);
    autologinVC_->setPwdFieldText(saved->secret);
    autologinVC_->loginAction();
}

void MainInterfaceViewController1::viewDidAppear(bool) {
    app()->setMainNavigationItem(*this);
    if (AccountSession::isLoggedIn()) getLastLearningRecordByUser();
    OfflineImport::start();
}

void MainInterfaceViewController1::getAnnouncement() {
    std::string version = os::Bundle::buildVersion().substr(0, 3);
    systemBll_ = std::make_shared<System>();
    systemBll_->setDelegate(self<SystemDelegate>());
    systemBll_->getServiceAnnouncement(version, QBHelper::getSubjectEName());
}

void MainInterfaceViewController1::didServiceAnnouncement(bool ok, const os::Value& json) {
    if (!ok) return;
    os::Value list = InformViewController::announcements(json["Body"]);
    if (list.empty()) return;
    app()->userSession().set("Inform", list);
    informVC_ = ScreenRegistry::instantiateAs<InformViewController>(InformViewController::kIdentifier);
    if (informVC_) ScreenRegistry::showOverlay(informVC_);
}

void MainInterfaceViewController1::firstLogin() {
    auto owner = weakSelf<MainInterfaceViewController1>();
    kit::alert(os::Bundle::localizedString("alertTitle"), os::Bundle::localizedString("firstLoginMessage"), {"取消"},
               {kit::AlertButton("确定", [owner] {
                   if (auto self = owner.lock()) self->push("personalData");
               })});
}

void MainInterfaceViewController1::push(const std::string& identifier, const std::string& title) {
    auto vc = ScreenRegistry::instantiate(identifier);
    if (!title.empty()) vc->setTitle(title);
    ScreenRegistry::push(*this, vc);
}

void MainInterfaceViewController1::Verify(ui::Button& sender) {
    // 1, 2. The bank gate.
    int tag = sender.tag();
    bool present = QBHelperUpdate::isHavefileName();
    if (tag != 15 && tag != 16 && tag != 17) {
        downLibrary(present);
        if (!present) return;
    }
    // 3. The function: module code, event, login gate, screen.
    auto f = functionOf(tag);
    if (!f) return;
    if (f->module != StudyFunction::None) app()->setCurrentModule(f->module);
    if (tag == 10) {
        if (!requireLogin()) return;
        QBAppStatistics::logEvent("findTest", "查找试题");
        return push(f->screen);
    }
    QBAppStatistics::logEvent(f->event);
    if (f->needsLogin && !requireLogin()) return;
    if (tag == 4) {
        if (!kit::reachableOrAlert()) return;
        randomBll_ = std::make_shared<RandomTest>();
        randomBll_->setDelegate(self<RandomTestDelegate>());
        randomBll_->getRandomTest(QBHelper::getSubjectEName(), "20");
        return;
    }
    if (f->module != StudyFunction::None && isHaveRecord(f->module)) return alertViewBlock(f->screen, false);
    if (tag == 19) return pushExamYaTi();
    push(f->screen, f->title);
}

bool MainInterfaceViewController1::requireLogin(bool) {
    if (AccountSession::isLoggedIn()) return true;
    auto owner = weakSelf<MainInterfaceViewController1>();
    kit::alert(
        os::Bundle::localizedString("alertTitle"), "该功能需要登录后才能使用，请登录", {"取消"},
        {kit::AlertButton("登录", [owner] {
            auto self = owner.lock();
            if (!self) return;
            self->configModalviewController(ScreenRegistry::instantiate(LoginViewController::kIdentifier, self->storyboard()));
        })});
    return false;
}

void MainInterfaceViewController1::downLibrary(bool present) {
    if (present) return;
    QBHelperUpdate::setDownSessionFlags(false, false, false, false, false);
    // The completion runs on the update screen's worker; it reaches the side menu on the main
    // thread, through the delegate, whichever menu is there by then.
    QBHelperUpdate::downloadDBWithCancelBlock(
        [] {},
        [](bool) {
            QBHelperUpdate::refreshJsonObject();
            os::dispatch::mainAsync([] {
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
        if (json["LoginState"].intValue() == 2) return;
        kit::alert(os::Bundle::localizedString("alertTitle"),
                   kit::failureText(json, os::Bundle::localizedString("nodataMessage")), {"OK"});
        return;
    }
    auto questions = TestBuilder::changeJSonToTestArrayByDB(json["Body"]);
    if (!questions || questions->empty()) {
        kit::alert(os::Bundle::localizedString("alertTitle"), os::Bundle::localizedString("nodataMessage"), {"OK"});
        return;
    }
    pushExamming(*this, {.testPager = std::make_shared<TestPager>(questions),
                         .originalMode = testMode_,
                         .isAllow = false,
                         .unSaveRecord = true});
}

void MainInterfaceViewController1::pushExamYaTi() {
    // The chapter list of the pre-exam questions, which titles itself.
    auto vc = ScreenRegistry::instantiate(ChaptListViewController::kIdentifier);
    if (auto list = std::dynamic_pointer_cast<ChaptListViewController>(vc)) list->setUp({.examYaTi = true});
    ScreenRegistry::push(*this, vc);
}

void MainInterfaceViewController1::loginClick(ui::Button& sender) {
    if (sender.currentTitle() == "登录") push(LoginViewController::kIdentifier);
}

void MainInterfaceViewController1::registClick(ui::Button& sender) {
    std::string title = sender.currentTitle();
    if (title == "注册") return push("register2");
    if (title != "注销") return;
    auto owner = weakSelf<MainInterfaceViewController1>();
    kit::alert("", "您确定要注销此帐号吗？", {"取消"}, {kit::AlertButton("确定", [owner] {
                   auto self = owner.lock();
                   if (!self) return;
                   // A toast still shown from before gives way.
                   if (self->hudView_) self->hudView_->removeFromSuperview();
                   self->hudView_ = kit::toast(*self->view(), "已注销");
                   self->Canceled();
               })});
}

// The user's own logout: no later home screen or start signs the account in again.
void MainInterfaceViewController1::Canceled() { AccountSession::logout(true); }

void MainInterfaceViewController1::ExamInfoClick() {
    QBAppStatistics::logEvent("ExamWebSite");
    push("examinfo", "考试资讯");
}

void MainInterfaceViewController1::exitApp() {
    kit::alert("退出Velmora", "您确定要退出吗？", {"取消"}, {kit::AlertButton("确定", [] { os::Application::exit(0); })});
}

void MainInterfaceViewController1::configModalviewController(const ui::ViewController::Ptr& vc) {
    auto owner = weakSelf<MainInterfaceViewController1>();
    currentModal_ = ScreenRegistry::presentWithBack(*this, vc, std::make_shared<ui::NavigationController>(), [owner] {
        if (auto self = owner.lock()) self->closeCurrentModalViewController();
    });
}

void MainInterfaceViewController1::closeCurrentModalViewController() { currentModal_.reset(); }

// ---- Resume

void MainInterfaceViewController1::getLastLearningRecordByUser() {
    lastLearningRecordDic_.reset();
    if (!AccountSession::isLoggedIn()) return;
    lastLearningRecordDic_ = ResumePoint::read(AccountSession::userInfo()["UserName"].stringValue());
}

bool MainInterfaceViewController1::isHaveRecord(StudyFunction module) {
    return lastLearningRecordDic_ && ResumePoint::isHaveRecord(*lastLearningRecordDic_, QBHelper::getSubjectEName(), module);
}

PracticeResumeDict MainInterfaceViewController1::processingData() {
    return lastLearningRecordDic_ ? ResumePoint::processingData(*lastLearningRecordDic_) : PracticeResumeDict{};
}

void MainInterfaceViewController1::pushToExamingVC(const PracticeResumeDict& d, bool isAllowSave) {
    auto setup = resumeSetup(d);
    if (!setup) return;
    setup->isAllow = isAllowSave;
    pushExamming(*this, *setup);
}

void MainInterfaceViewController1::alertViewBlock(const std::string& identifier, bool isAllowSave) {
    auto owner = weakSelf<MainInterfaceViewController1>();
    kit::alert(os::Bundle::localizedString("alertTitle"), "回到上次练习的试题",
               kit::AlertButton("否",
                                [owner, identifier] {
                                    auto self = owner.lock();
                                    if (!self) return;
                                    if (app()->currentModule() == StudyFunction::PreExam) return self->pushExamYaTi();
                                    self->push(identifier);
                                }),
               {kit::AlertButton("是", [owner, isAllowSave] {
                   if (auto self = owner.lock()) self->pushToExamingVC(self->processingData(), isAllowSave);
               })});
}
