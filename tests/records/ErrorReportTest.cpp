// The error report as a user reaches it: from the answering screen's "!" over a question, the
// account's report screen opens on that question, and what the server receives names it.
#include <memory>
#include <string>

#include "account/AccountScreens.h"
#include "account/ErrorFeedbackViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"
#include "tests/practice/ExammingFixture.h"

namespace {

// Each test starts with the sample bank installed, the account screens registered, and the user
// signed in as demo.
class ErrorReportTest : public practicetest::ExammingTest {
protected:
    void SetUp() override {
        ExammingTest::SetUp();
        installSampleBank();
        registerAccountScreens();
        signIn("demo", "demo1234");
    }
};

TEST_F(ErrorReportTest, TheExclamationMarkReportsTheQuestionOnScreen) {
    open(run(3, 11), static_cast<int>(ExamMode::Practice), 1);
    ui::testing::settle();
    ui::testing::tapIdentifier("btnExplain");
    ui::testing::settle();
    // The top screen must be the account's real ErrorFeedbackViewController, and it must have been
    // handed the question on screen, AllTestID 12.
    auto report = std::dynamic_pointer_cast<ErrorFeedbackViewController>(nav->topViewController());
    ASSERT_TRUE(report) << "the report screen of the account opens, not a stand-in";
    ASSERT_TRUE(report->currentTest());
    EXPECT_EQ(report->currentTest()->AllTestID.value_or(""), "12");

    ui::testing::tap("答案有误");
    ui::testing::type(*ui::testing::findByKind<ui::TextView>(), "应选B");
    ASSERT_TRUE(ui::Keyboard::isVisible());
    ui::testing::tap("提交");
    ASSERT_TRUE(answered("user/UserSuggestion"));
    // The last UserSuggestion request body is parsed. StarNum carries the chosen category followed
    // by a semicolon.
    auto body = os::Value::parseJson(requestsTo("user/UserSuggestion").back().body).value_or(os::Value());
    EXPECT_EQ(body["StarNum"].str(), "答案有误;");
    const std::string content = body["Content"].str();
    // Content must begin with the question's ID and end with the typed text, with the literal /R/N
    // as a separator between its parts.
    EXPECT_EQ(content.rfind("AllTestId:12/R/NBatchId:", 0), 0u) << content;
    EXPECT_EQ(content.substr(content.size() - std::string("/R/N应选B").size()), "/R/N应选B") << content;
    EXPECT_EQ(alertMessage(), "感谢您的反馈！");
    pressAlert("OK");
}

}  // namespace
