/*
 * Opens the answering screen with a setup and rebuilds a setup from a saved practice. pushExamming
 * makes the screen by identifier, gives it the setup only when it is an ExammingEntry, then pushes
 * it. resumeSetup turns the saved dictionary into the pager, the start question, the modes and the
 * chapter name.
 */
#include "practice/answering/ExammingHandOver.h"

#include <algorithm>

#include "core/session/ScreenRegistry.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/TestPager.h"

ui::ViewController::Ptr pushExamming(ui::ViewController& opener, const ExammingSetup& setup) {
    auto vc = ScreenRegistry::instantiate(ExammingViewController::kIdentifier);
    if (!vc) return nullptr;
    if (auto entry = std::dynamic_pointer_cast<ExammingEntry>(vc)) entry->setUp(setup);
    ScreenRegistry::push(opener, vc);
    return vc;
}

std::optional<ExammingSetup> resumeSetup(const PracticeResumeDict& dict) {
    if (dict.TestsList.empty()) return std::nullopt;
    ExammingSetup setup;
    setup.testPager = std::make_shared<TestPager>(dict.TestsList);
    // A saved question missing from the list leaves the pager's own start.
    if (std::find(dict.TestsList.begin(), dict.TestsList.end(), dict.CurrentTest) != dict.TestsList.end())
        setup.testPager->currentTest = dict.CurrentTest;
    // The file is the user's to change: a mode of another value must not reach the screen.
    auto mode = codeFrom<ExamMode>(dict.ReplyRecordDict["ExamingMode"]);
    // An unreadable mode also restarts the run at the first question.
    if (!mode) setup.testPager->currentTest = dict.TestsList.front();
    setup.originalMode = mode.value_or(ExamMode::Practice);
    setup.redoMode = ExamMode::Test;
    if (const auto& name = dict.ReplyRecordDict["ChapterName"]; name.isString()) setup.chapterName = name.stringValue();
    setup.testsJSON = dict.JsonObject;
    return setup;
}
