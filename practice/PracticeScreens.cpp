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

void registerPracticeScreens() {
    ScreenRegistry::add<ImageBrowserViewController>();
    ScreenRegistry::add<ExammingViewController>();
    ScreenRegistry::add<QuestionCardViewController>();
    ScreenRegistry::add<TestResultViewController>();
    ScreenRegistry::add<ChaptListViewController>();
    ScreenRegistry::add<ExamSetting1ViewController>();
    ScreenRegistry::add<ExamSetting2ViewController>();
    ScreenRegistry::add<FindTestViewController>();
    ScreenRegistry::add<FastLearnViewController>();
    ScreenRegistry::add<FastLearnDetailViewController>();
    ScreenRegistry::add<SimulateExamsViewController>();
}
