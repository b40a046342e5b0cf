#include "practice/answering/TestResultViewController.h"

#include <cstdio>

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
    accuracyView = std::make_shared<ui::View>(ui::Rect{20, h / 2 - 150, w - 40, 300});
    accuracyView->setCornerRadius(10);
    imageView = std::make_shared<ui::ImageView>(ui::Rect{(w - 40) / 2 - 50, 14, 100, 100});
    imageView->setIdentifier("resultPicture");
    auto label = [](double y, const char* identifier) {
        auto l = std::make_shared<ui::Label>(ui::Rect{30, y, 220, 24});
        l->setTextColor(ui::Color::whiteColor());
        l->setFont(ui::Font::systemFontOfSize(16));
        l->setIdentifier(identifier);
        return l;
    };
    lblYIDACount = label(124, "lblYIDACount");
    lblDADUICount = label(152, "lblDADUICount");
    lblPercent = label(180, "lblPercent");
    lblTotalCount = label(208, "lblTotalCount");
    auto button = [&](const char* title, double x, auto action) {
        auto b = std::make_shared<ui::Button>(ui::Button::Type::RoundedRect, ui::Rect{x, 248, 110, 36});
        b->setTitle(title);
        b->addTarget(weak, ui::TouchUpInside, [weak, action](ui::Control&) {
            if (auto self = weak.lock()) action(*self);
        });
        return b;
    };
    btnBrowse = button("查看解析", 20, [](TestResultViewController& s) { s.browseClick(); });
    btnExit = button("退出", w - 40 - 130, [](TestResultViewController& s) { s.exitClick(); });
    for (const ui::View::Ptr& v : std::initializer_list<ui::View::Ptr>{imageView, lblYIDACount, lblDADUICount, lblPercent,
                                                                       lblTotalCount, btnBrowse, btnExit})
        accuracyView->addSubview(v);
    root->addSubview(accuracyView);
    setView(root);
}

float TestResultViewController::share(int answered, int right) {
    return answered == 0 ? 0.0f : static_cast<float>(right) / static_cast<float>(answered) * 100.0f;
}

void TestResultViewController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    // Opaque, of the shade a 0.7 black shows over the dimmed page: the question's text must not show
    // through the figures.
    accuracyView->setBackgroundColor(ui::Color::rgb255(38, 38, 38));
    int answered = 0, right = 0, total = 0;
    auto d = delegate.lock();
    if (auto pager = d ? d->testPager() : nullptr)
        for (const auto& q : pager->testArray) {
            ++total;
            answered += q && q->state != Questions::kNotAnswered;
            right += q && q->state == Questions::kRight;
        }
    float percent = share(answered, right);
    lblYIDACount->setText("本次答题数量 : " + std::to_string(answered) + "题");
    lblDADUICount->setText("答对 : " + std::to_string(right) + "题");
    lblPercent->setText("正确率 : " + percentText(percent));
    lblTotalCount->setText("总题数 : " + std::to_string(total) + "题");
    imageView->setImage(ui::Image::imageNamed(percent >= 60 ? "testpass" : "testnopass"));
    newResultDic(answered, right, percent);
    saveRecord();
}

void TestResultViewController::browseClick() {
    if (currentMode != ExamMode::Test) return exitClick();
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) d->resultBrowseClick(*this);
}

void TestResultViewController::exitClick() {
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) d->resultViewExitClick(*this);
}

void TestResultViewController::newResultDic(int answered, int right, float percent) {
    resultDic = Value::object();
    if (chapterID) resultDic.set("ID", *chapterID);
    auto app = QBHelper::getAppdelegate();
    const Value& info = app ? app->userSession()["userInfo"] : Value();
    if (!info.isObject()) {
        resultDic.set("UserName", "");
    } else if (info["UserName"].isString() && !info["UserName"].str().empty()) {
        resultDic.set("UserName", os::Crypto::md5Hex(info["UserName"].str()));
    }
    const Value& appInfo = app ? app->userSession()["appInfo"] : Value();
    resultDic.set("EName", appInfo["EName"].stringValue());
    resultDic.set("yidaResult", std::to_string(answered));
    resultDic.set("daduiResult", std::to_string(right));
    resultDic.set("percent", percentText(percent));
}

void TestResultViewController::saveRecord() {
    std::string folder = QBHelper::recordSavePath();
    learning::fileChapterResult(std::filesystem::path(folder) / (isChapterTest ? kChapterTestList : kChapterCheckList),
                                resultDic);
}
