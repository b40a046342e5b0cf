#include "practice/PracticeScreens.h"

#include "core/session/ScreenRegistry.h"
#include "practice/ChaptListViewController.h"
#include "practice/ExamSettingViewControllers.h"
#include "practice/ExammingViewController.h"
#include "practice/FastLearnViewControllers.h"
#include "practice/FindTestViewController.h"
#include "practice/ImageBrowserViewController.h"
#include "practice/QuestionCardViewController.h"
#include "practice/SimulateExamsViewController.h"
#include "practice/TestResultViewController.h"

namespace {
template <class T>
void add(const char* identifier) {
    ScreenRegistry::registerScreen(identifier, [] { return std::make_shared<T>(); });
}
}  // namespace

void registerPracticeScreens() {
    add<ImageBrowserViewController>(ImageBrowserViewController::kIdentifier);
    add<ExammingViewController>(ExammingViewController::kIdentifier);
    add<QuestionCardViewController>(QuestionCardViewController::kIdentifier);
    add<TestResultViewController>(TestResultViewController::kIdentifier);
    add<ChaptListViewController>(ChaptListViewController::kIdentifier);
    add<ExamSetting1ViewController>(ExamSetting1ViewController::kIdentifier);
    add<ExamSetting2ViewController>(ExamSetting2ViewController::kIdentifier);
    add<FindTestViewController>(FindTestViewController::kIdentifier);
    add<FastLearnViewController>(FastLearnViewController::kIdentifier);
    add<FastLearnDetailViewController>(FastLearnDetailViewController::kIdentifier);
    add<SimulateExamsViewController>(SimulateExamsViewController::kIdentifier);
}
