#include "practice/answering/ExammingHandOver.h"

#include <algorithm>

#include "core/session/ScreenRegistry.h"
#include "practice/answering/TestPager.h"

ui::ViewController::Ptr pushExamming(ui::ViewController& opener, const ExammingSetup& setup) {
    auto vc = ScreenRegistry::instantiate("examming");
    if (!vc) return nullptr;
    if (auto entry = std::dynamic_pointer_cast<ExammingEntry>(vc)) entry->setUp(setup);
    ScreenRegistry::push(opener, vc);
    return vc;
}

std::optional<ExammingSetup> resumeSetup(const PracticeResumeDict& dict) {
    if (dict.TestsList.empty()) return std::nullopt;
    ExammingSetup setup;
    setup.testPager = std::make_shared<TestPager>(dict.TestsList);
    if (std::find(dict.TestsList.begin(), dict.TestsList.end(), dict.CurrentTest) != dict.TestsList.end())
        setup.testPager->currentTest = dict.CurrentTest;
    // The file is the user's to change: a mode of another value must not reach the screen.
    const os::Value& mode = dict.ReplyRecordDict["ExamingMode"];
    std::int64_t m = mode.intValue();
    bool valid = (mode.isInt() || mode.isString()) && m >= 0 && m <= 2 && std::to_string(m) == mode.stringValue();
    if (!valid) setup.testPager->currentTest = dict.TestsList.front();
    setup.originalMode = valid ? static_cast<ExamMode>(m) : ExamMode::Practice;
    setup.redoMode = ExamMode::Test;
    if (const auto& name = dict.ReplyRecordDict["ChapterName"]; name.isString()) setup.chapterName = name.stringValue();
    setup.testsJSON = dict.JsonObject;
    return setup;
}
