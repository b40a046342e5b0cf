/*
 * Adds each of the eleven practice screen types to the ScreenRegistry, which later creates screens
 * by name through ScreenRegistry::instantiate, as pushExamming does for "examming".
 */
#include "practice/PracticeScreens.h"

#include "core/session/ScreenRegistry.h"
#include "practice/functions/ChaptListViewController.h"
#include "practice/functions/ExamSettingViewControllers.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/functions/FastLearnViewControllers.h"
#include "practice/functions/FindTestViewController.h"
#include "practice/pages/ImageBrowserViewController.h"
#include "practice/answering/QuestionCardViewController.h"
#include "practice/functions/SimulateExamsViewController.h"
#include "practice/answering/TestResultViewController.h"

// Registration has to happen before a screen is looked up by name. pushExamming already handles a
// null result from instantiate by pushing nothing and returning nullptr.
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
