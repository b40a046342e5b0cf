// From no bank to a patched bank whose questions read back deciphered.
#include "tests/bank/BankFixture.h"

#include "core/store/TestDAO.h"

namespace banktest {
namespace {

class WholePathTest : public BankFixture {
protected:
    // The questions of the bank by AID, with their titles and explanations.
    static std::map<std::int64_t, Value> questions(const std::string& ids) {
        std::map<std::int64_t, Value> out;
        for (const auto& q : TestDAO().getTestListWithType("ATEST", ids)) out[q["AID"].intValue()] = q;
        return out;
    }
};

TEST_F(WholePathTest, NoBankToPatchedQuestions) {
    startServer();
    ASSERT_FALSE(QBHelperUpdate::isHavefileName());

    // The home screen's function button without a bank: the download offer, full bank only.
    startDownload(false, false, false, false, false, true);
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), os::Bundle::localizedString("libraryDwonMess"));
    ui::testing::pressAlertButton("下载");
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_TRUE(outcome->result);
    EXPECT_TRUE(QBHelperUpdate::isHavefileName());
    EXPECT_EQ(bankBatch(), 1);
    EXPECT_EQ(requestsTo("_2_patch.db").size(), 0u) << "only the full bank was handed over";
    auto first = questions("1,3,13,60");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[13]["Title"].str(), "____ your mother work in a hospital?");
    // The completion's synchronous re-query stored what is left to install.
    EXPECT_EQ(session()["jsonObject"]["update_list"].size(), 3u);

    // The side menu's check: the update offer with every package.
    startDownload(false, true, QBHelperUpdate::isHavefileName(), false, false, true);
    alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QBHelperUpdate::getUpdateMess(session()["jsonObject"]["update_list"]));
    EXPECT_EQ(alert->message().rfind("更新内容:\n1:新增“被动语态”章节，修订部分试题\n2:补充题目配图\n3:", 0), 0u);
    ui::testing::pressAlertButton("立即更新");
    ASSERT_TRUE(waitForCompletions(2));
    EXPECT_TRUE(outcome->result);
    EXPECT_FALSE(ui::testing::visibleAlert());
    EXPECT_EQ(bankBatch(), 4);
    EXPECT_EQ(session()["jsonObject"]["update_list"].size(), 0u);

    // Deleted (3, 52), changed (1, 13), added (60, 65), all deciphered.
    auto now = questions("1,3,13,52,60,65");
    EXPECT_EQ(now.count(3), 0u);
    EXPECT_EQ(now.count(52), 0u);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[1]["Explain"].str(), "furniture 是不可数名词，谓语动词用单数；much 也只修饰不可数名词。");
    EXPECT_EQ(now[13]["Title"].str(), "____ your parents live in the city?");
    EXPECT_EQ(now[60]["Title"].str(), "She ____ in London since 2008.");
    EXPECT_EQ(now[65]["Title"].str(), "示意图[示意图4.png]中箭头所指的方向用英语表示是：");
    for (const char* picture : {"fig1.png", "fig3.png", "图表3.png", "示意图4.png"})
        EXPECT_TRUE(fs::exists(pictureFolder() / picture)) << picture;
    EXPECT_FALSE(fs::exists(downloadFolder()));
    EXPECT_EQ(outcome->stops, 0);
}

}  // namespace
}  // namespace banktest
