/*
 * Shows a submitted run's result and files it. loadView builds a card of four labels and two
 * buttons. viewDidLoad counts the pager's questions through the delegate, fills in the labels and
 * picture, builds the result record and writes it. setUp must run before the view loads, because
 * viewDidLoad reads the delegate, chapter and list choice from it.
 */
#include "practice/answering/TestResultViewController.h"

#include <cstdio>
#include <utility>

#include "core/session/AppDelegate.h"
#include "core/session/QBHelper.h"
#include "platform/os/Crypto.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "practice/answering/PracticeRecords.h"
#include "practice/answering/TestPager.h"

using os::Value;

namespace {
// Rounds to a whole percent; for example, 66.67 becomes "67%".
std::string percentText(float share) {
    char out[32];
    std::snprintf(out, sizeof out, "%.0f%%", static_cast<double>(share));
    return out;
}
}  // namespace

void TestResultViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Screen::bounds());
    root->setIdentifier("testResult");
    auto weak = weakSelf<TestResultViewController>();
    double w = root->bounds().width(), h = root->bounds().height();
    accuracyView_ = root->add<ui::View>(ui::Rect{20, h / 2 - 150, w - 40, 300});
    accuracyView_->setCornerRadius(10);
    imageView_ = accuracyView_->add<ui::ImageView>(ui::Rect{(w - 40) / 2 - 50, 14, 100, 100});
    imageView_->setIdentifier("resultPicture");
    auto label = [&](double y, const char* identifier) {
        auto l = accuracyView_->add<ui::Label>(ui::Rect{30, y, 220, 24});
        l->setTextColor(ui::Color::whiteColor());
        l->setFont(ui::Font::systemFontOfSize(16));
        l->setIdentifier(identifier);
        return l;
    };
    lblYIDACount_ = label(124, "lblYIDACount");
    lblDADUICount_ = label(152, "lblDADUICount");
    lblPercent_ = label(180, "lblPercent");
    lblTotalCount_ = label(208, "lblTotalCount");
    // The button calls its action only while the controller still exists; the weak capture keeps
    // the buttons from holding it alive.
    auto button = [&](const char* title, double x, auto action) {
        auto b = accuracyView_->add<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{x, 248, 110, 36});
        b->setTitle(title);
        b->addTarget(weak, ui::TouchUpInside, [weak, action](ui::Control&) {
            if (auto self = weak.lock()) action(*self);
        });
        return b;
    };
    btnBrowse_ = button("查看解析", 20, [](TestResultViewController& s) { s.browseClick(); });
    // x = w − 170 places the 110-point button 20 points in from the card's right edge, matching
    // the left button's margin.
    btnExit_ = button("退出", w - 40 - 130, [](TestResultViewController& s) { s.exitClick(); });
    setView(root);
}

void TestResultViewController::setUp(Setup setup) { setup_ = std::move(setup); }

// For example, 9 right out of 12 answered gives 75; unanswered questions do not lower the share.
float TestResultViewController::share(int answered, int right) {
    return answered == 0 ? 0.0f : static_cast<float>(right) / static_cast<float>(answered) * 100.0f;
}

void TestResultViewController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    // Opaque, of the shade a 0.7 black shows over the dimmed page: the question's text must not show
    // through the figures.
    accuracyView_->setBackgroundColor(ui::Color::rgb255(38, 38, 38));
    int answered = 0, right = 0, total = 0;
    auto d = setup_.delegate.lock();
    if (auto pager = d ? d->testPager() : nullptr)
        for (const auto& q : pager->testArray) {
            ++total;
            // A null question still counts toward the total, but not toward answered or right.
            answered += q && q->state != Questions::kNotAnswered;
            right += q && q->state == Questions::kRight;
        }
    float percent = share(answered, right);
    lblYIDACount_->setText("本次答题数量 : " + std::to_string(answered) + "题");
    lblDADUICount_->setText("答对 : " + std::to_string(right) + "题");
    lblPercent_->setText("正确率 : " + percentText(percent));
    lblTotalCount_->setText("总题数 : " + std::to_string(total) + "题");
    // A run passes at 60 percent or more of its answered questions.
    imageView_->setImage(ui::Image::imageNamed(percent >= 60 ? "testpass" : "testnopass"));
    newResultDic(answered, right, percent);
    saveRecord();
}

void TestResultViewController::browseClick() {
    // Outside a test, the browse button does the same as exit.
    if (setup_.currentMode != ExamMode::Test) return exitClick();
    // Holding a reference keeps the overlay alive through the delegate call, even if that call
    // drops the last other reference.
    auto keep = shared_from_this();
    if (auto d = setup_.delegate.lock()) d->resultBrowseClick(*this);
}

void TestResultViewController::exitClick() {
    auto keep = shared_from_this();
    if (auto d = setup_.delegate.lock()) d->resultViewExitClick(*this);
}

// ID is set only when a chapter ID was handed over. Without a user-info object, UserName is empty.
// With one whose UserName is missing or empty, no UserName is set, and fileChapterResult then
// files nothing.
void TestResultViewController::newResultDic(int answered, int right, float percent) {
    resultDic_ = Value::object();
    if (setup_.chapterID) resultDic_.set("ID", *setup_.chapterID);
    auto app = QBHelper::getAppdelegate();
    const Value& info = app ? app->userSession()["userInfo"] : Value();
    if (!info.isObject()) {
        resultDic_.set("UserName", "");
    } else if (info["UserName"].isString() && !info["UserName"].str().empty()) {
        resultDic_.set("UserName", os::Crypto::md5Hex(info["UserName"].str()));
    }
    const Value& appInfo = app ? app->userSession()["appInfo"] : Value();
    resultDic_.set("EName", appInfo["EName"].stringValue());
    resultDic_.set("yidaResult", std::to_string(answered));
    resultDic_.set("daduiResult", std::to_string(right));
    resultDic_.set("percent", percentText(percent));
}

// The list sits in the folder QBHelper::recordSavePath returns, and setup_.chapterPractice chooses
// which list.
void TestResultViewController::saveRecord() {
    std::string folder = QBHelper::recordSavePath();
    learning::fileChapterResult(std::filesystem::path(folder) / (setup_.chapterPractice ? kChapterTestList : kChapterCheckList),
                                resultDic_);
}
