// A question picture that never ends, from a hostile front on loopback before the reference
// server: the question the user opens shows it as a missing picture, nothing is written, and the
// app reads no more of it than a picture may hold.
#include "core/net/ServerApi.h"
#include "core/session/QBHelper.h"
#include "platform/os/HttpClient.h"
#include "practice/pages/PictureFetch.h"
#include "tests/practice/MenuFixture.h"
#include "tests/support/HostileFront.h"
#include "tests/support/MemoryUse.h"

namespace practicetest {
namespace {

class EndlessPictureTest : public MenuTest {
protected:
    void TearDown() override {
        pictures::setTimeoutForTesting(0);
        MenuTest::TearDown();
    }
    // The HTML of the loaded page whose question text holds part ("" when none shows it).
    static std::string pageWith(const ExammingViewController& vc, const std::string& part) {
        for (const auto& wv : {vc.myWebView1(), vc.myWebView2(), vc.myWebView3()})
            if (wv && wv->page().html.find(part) != std::string::npos) return wv->page().html;
        return "";
    }
};

TEST_F(EndlessPictureTest, TheQuestionShowsItMissingAndMemoryStaysFlat) {
    startServer();
    testsupport::HostileFront front(server->apiRoot());
    // A picture's first bytes, then zeros without end.
    front.answer("/tk_img/imgdir_quenlowcore/fig1.png", front.endless("image/png", "\x89PNG\r\n\x1a\n"));
    ServerApi::setApiBaseUrl(front.root() + "/api/");
    // A client that read without bound would be stopped here in seconds, not by the machine.
    pictures::setTimeoutForTesting(3);

    // 章节练习 → 阅读理解 → 词义猜测: its first question shows [fig1.png], its second [wide1.png].
    openList(0);
    testsupport::resetPeakResident();
    const auto resident = testsupport::residentBytes();
    chooseChapter("阅读理解");
    chooseChapter("词义猜测");
    auto answering = waitForTop<ExammingViewController>();
    ASSERT_TRUE(answering);
    ASSERT_TRUE(waitFor([&] { return answering->loadNumberForTesting() == 0 && !answering->isFirstHud(); }, 60));
    const auto grown = testsupport::peakGrowthSince(resident);

    std::string endlessPage = pageWith(*answering, "观察下图");
    ASSERT_FALSE(endlessPage.empty());
    EXPECT_NE(endlessPage.find("观察下图[fig1.png]"), std::string::npos) << "shown as a picture that cannot be fetched";
    std::string widePage = pageWith(*answering, "课程表");
    ASSERT_FALSE(widePage.empty());
    EXPECT_NE(widePage.find("<img name='wide1.png'"), std::string::npos) << "the next picture is still fetched";

    // Nothing of the endless picture is written, not even under a temporary name.
    const fs::path folder = QBHelper::imageSavePath().value();
    EXPECT_FALSE(fs::exists(folder / "fig1.png"));
    const fs::path served = fs::path(QBANK_SAMPLEDATA_DIR) / "tk_img" / "imgdir_quenlowcore";
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_TRUE(fs::exists(served / e.path().filename())) << e.path().filename() << " is no picture the server has";

    // Reading stopped at the bound: the front handed over little more than that (what the
    // sockets buffer) before the app closed the connection, and memory never rose far.
    EXPECT_TRUE(waitFor([&] { return front.bytesSent() > os::kMaxPictureBytes; }, 10));
    ui::testing::wait(1);
    EXPECT_LT(front.bytesSent(), os::kMaxPictureBytes + (std::uint64_t{32} << 20));
    EXPECT_LT(grown, std::uint64_t{64} << 20) << "memory stays flat";
}

}  // namespace
}  // namespace practicetest
