// The feedback records reached from the answering screen as a user reaches them: the error report
// of the question on screen, then "查看我的反馈记录"; what each row's 删除 button shows.
#include <algorithm>
#include <cmath>

#include "account/AccountScreens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "tests/records/StudyRecordsFixture.h"

namespace recordstest {
namespace {

class FeedbackRecordsFromPracticeTest : public StudyRecordsTest {
protected:
    void SetUp() override {
        StudyRecordsTest::SetUp();
        registerAccountScreens();
    }
    // A colour's relative luminance (components 0 to 1), and two colours' contrast ratio.
    static double luminance(double r, double g, double b) {
        auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    }
    static double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }
    // The mean luminance of a picture's middle half, where a button's title lies.
    static double middleLuminance(const ui::Image& picture) {
        auto px = picture.rgba();
        if (!px) return -1;
        int w = picture.pixelWidth(), h = picture.pixelHeight();
        double sum = 0;
        int n = 0;
        for (int y = h / 4; y < h * 3 / 4; ++y)
            for (int x = w / 4; x < w * 3 / 4; ++x) {
                const auto* p = &(*px)[(static_cast<size_t>(y) * w + x) * 4];
                sum += luminance(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
                ++n;
            }
        return n ? sum / n : -1;
    }
};

TEST_F(FeedbackRecordsFromPracticeTest, EachRecordsDeleteButtonIsReadableOnItsPicture) {
    open(run(2));
    // 纠错 on the question, a category, 提交: one record of the user's.
    ui::testing::tap(*screen()->btnExplainForTesting());
    ui::testing::settle();
    ui::testing::tap("答案有误");
    ui::testing::tap("提交");
    ASSERT_TRUE(answered("user/UserSuggestion"));
    dismissAlerts();
    ui::testing::settle();
    ASSERT_EQ(nav->topViewController(), screen()) << "the report went back to the question";

    ui::testing::tap(*screen()->btnExplainForTesting());
    ui::testing::settle();
    ui::testing::tapIdentifier("feedback_lab");
    ASSERT_TRUE(answered("user/GetSuggestion"));
    auto del = std::dynamic_pointer_cast<ui::Button>(ui::testing::findByIdentifier("delete0"));
    ASSERT_TRUE(del) << "no record listed";
    ASSERT_TRUE(ui::testing::isVisible(*del));
    EXPECT_EQ(del->currentTitle(), "删除");
    auto picture = del->currentBackgroundImage();
    ASSERT_TRUE(picture);
    double under = middleLuminance(*picture);
    ASSERT_GE(under, 0) << "the picture does not decode";
    ui::Color c = del->titleColorForState(ui::StateNormal);
    EXPECT_GE(contrast(luminance(c.red(), c.green(), c.blue()), under), 4.5) << "the title is lost on its picture";
}

}  // namespace
}  // namespace recordstest
