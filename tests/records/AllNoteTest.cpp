// The notes of one question, opened from the answering screen, against the reference server.
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "tests/records/NotesFixture.h"
#include "tests/support/HostileFront.h"

namespace notestest {
namespace {

// Question 11's first build of its notes. viewArr holds one entry ahead of the note rows, so four
// notes make five entries. With no notes, its second entry is the noNotes row, as the next test
// shows.
TEST_F(NotesTest, TheFirstBuildShowsTheOwnNoteAndEverybodysFirstPage) {
    auto notes = openNotes(11);
    // Page 1 of question 11: the replies make no rows; the marker in the middle keeps a note.
    EXPECT_EQ(listed(notes->noteArrayForTesting()), (std::vector<std::int64_t>{608, 607, 601, 610}));
    // Note 601 belongs to the signed-in user, so its name shows as 我. Its three replies are folded
    // into its replyArray rather than listed as rows, which is why 602, 603 and 611 are missing
    // from the ids above.
    EXPECT_EQ(notes->noteArrayForTesting()[2].userName, "我");
    EXPECT_EQ(notes->noteArrayForTesting()[2].replyArray.size(), 3u) << "602, then 603 under it, and the lower-case 611";
    EXPECT_EQ(notes->viewArrForTesting().size(), 5u);
    // The own-note row takes the last of the user's own notes, not the first one in the list.
    EXPECT_EQ(notes->myNoteVCForTesting()->noteLabelForTesting()->text(), "第二条自己的笔记：先找先行词。")
        << "the last own note";
    // Markup and script are label text.
    EXPECT_TRUE(ui::testing::findByText("<script>document.title='pwned'</script>带脚本的笔记"));
    // findByText matches the whole raw string, so the tags and the attribute came through as
    // characters and were not turned into elements.
    EXPECT_TRUE(ui::testing::findByText("<img src=\"x\" onerror=\"document.title='pwned'\">带标记的笔记"));
    // Old notes show a month and day instead of a relative time.
    EXPECT_TRUE(ui::testing::findByText("4月3日")) << "a date more than ten days back";
    // Opening makes two page-1 requests, so later tests wait for a third one as the sign of the
    // refresh that follows a change the server took.
    EXPECT_EQ(requestsTo("/GetAllNoteByAID/quenlowcore/11/1").size(), 2u) << "the answering screen's, then the screen's own";
}

// Each case puts a HostileFront in front of the reference server that answers only the notes path.
// The cases are a 200 whose body is not JSON, and a 401 whose body still carries a note. Neither
// fills the list. The toast shows the generic failure text in the first case and the reply's
// Message in the second.
TEST_F(NotesTest, AFailedFirstPageShowsTheNoNotesRowAndSaysSo) {
    using testsupport::HostileFront;
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string toast;
    };
    // The 401 case carries a Body with a note in it, to show that a refused reply's notes are not
    // read.
    const Case cases[] = {
        {"not JSON", 200, "not json", os::Bundle::localizedString("requestFaile")},
        {"refused with a reason", 401, R"({"Body":[{"ID":1,"AllTestID":11,"UserNoteContent":"x"}],"Message":"请先登录"})",
         "请先登录"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostileFront front(server->apiRoot());
        front.answer("/api/1.0/json/exam/GetAllNoteByAID/", HostileFront::replying(c.status, c.body));
        ServerApi::setApiBaseUrl(front.root() + "/api/");
        auto notes = openNotes(11);
        EXPECT_TRUE(notes->noteArrayForTesting().empty());
        ASSERT_EQ(notes->viewArrForTesting().size(), 2u);
        EXPECT_EQ(notes->viewArrForTesting()[1]->identifier(), "noNotes");
        EXPECT_EQ(toast(), c.toast);
        ServerApi::setApiBaseUrl(server->apiBaseUrl());
        // Popping to the root and waiting for the toast to clear give the next case a fresh
        // screen, and a toast() that reads only its own message.
        nav->popToRootViewControllerAnimated(false);
        ui::testing::wait(2);  // the toast goes
    }
}

// Question 9 has no own note. An empty add is refused without a request, and a reply with a null
// Body is a failure that keeps the typed text. The next add succeeds and refreshes the list.
TEST_F(NotesTest, AddingKeepsTypedTextUntilTheServerTakesIt) {
    auto notes = openNotes(9);
    auto row = notes->myNoteVCForTesting();
    ASSERT_FALSE(row->isHaveNoteForTesting());
    ui::testing::tap("添加笔记");
    // While the field shows only its hint it counts as empty, so the hint is never sent as a note.
    EXPECT_EQ(toast(), "笔记不能为空") << "the hint is no note";

    auto field = row->noteTextViewForTesting();
    ui::testing::type(*field, "a \"quoted\" </script> note");
    EXPECT_EQ(field->text(), "a \"quoted\" </script> note") << "the hint went when editing began";
    // The success at the next tap shows that this raw reply served only the one request.
    server->setRawReply("exam/SetUserNoteByID", R"({"Body":null,"Message":"busy"})");
    ui::testing::tap("添加笔记");
    waitForRequests("/SetUserNoteByID/quenlowcore/9", 1);
    EXPECT_EQ(toast(), "添加失败");
    EXPECT_EQ(field->text(), "a \"quoted\" </script> note");
    // Losing and regaining focus must not put the hint back over text the user typed.
    field->resignFirstResponder();
    field->becomeFirstResponder();
    EXPECT_EQ(field->text(), "a \"quoted\" </script> note") << "editing again keeps the text";

    ui::testing::tap("添加笔记");
    // Two page-1 requests came from opening, and the third is the refresh after the server took
    // the note.
    waitForRequests("/GetAllNoteByAID/quenlowcore/9/1", 3);
    EXPECT_TRUE(row->isHaveNoteForTesting());
    EXPECT_EQ(row->noteLabelForTesting()->text(), "a \"quoted\" </script> note");
    ASSERT_EQ(notes->noteArrayForTesting().size(), 1u);
    // The quotes and the closing script tag survive the round trip through the JSON body
    // unchanged.
    EXPECT_EQ(notes->noteArrayForTesting()[0].noteStr, "a \"quoted\" </script> note") << "the text comes back exactly";
    EXPECT_EQ(notes->noteArrayForTesting()[0].userName, "我");
}

// An account registered through the server (captcha, SMS code, registration) keeps notes as the
// sample accounts do.
TEST_F(NotesTest, ANewlyRegisteredAccountAddsANote) {
    const std::string tel = "13600000321", password = "Fresh2026";
    ServerApi::setVerifyBaseUrl(server->verifyBaseUrl());
    auto service = std::make_shared<AbstractService>();
    // CreateGuid gives a guid. The reference server reveals the captcha it made for that guid, and
    // checking that captcha sends an SMS code that server->smsCode then returns.
    const std::string guid =
        service->doGetSynchronousRequest(ServerApi::verifyUrl("VerificationCode/CreateGuid"))["guid"].str();
    auto captcha = server->captcha(guid);
    ASSERT_TRUE(captcha);
    // The %@ placeholders are filled in order from the list: guid, captcha, then the phone number.
    auto sent = service->doGetSynchronousRequest(
        ServerApi::verifyUrl("Verify/VerifyCode?guidCode=%@&verifyCode=%@&Tel=%@&funtion=2", {guid, *captcha, tel}));
    ASSERT_TRUE(sent["isSuccess"].boolValue()) << sent.toJson();
    auto code = server->smsCode(tel);
    ASSERT_TRUE(code);
    auto registered = service->doPostSynchronousRequest(
        ServerApi::apiUrl("1.0/json/User/regist"),
        Value::object({{"Tel", tel}, {"Password", password}, {"LoginCheckCode", *code}}).toJson());
    // A true Body is the server accepting the registration; the reply goes into the failure
    // message otherwise.
    ASSERT_TRUE(registered["Body"].boolValue()) << registered.toJson();
    signIn(tel, password);

    auto notes = openNotes(9);
    ASSERT_TRUE(notes);
    auto row = notes->myNoteVCForTesting();
    ui::testing::type(*row->noteTextViewForTesting(), "my first note");
    ui::testing::tap("添加笔记");
    waitForRequests("/GetAllNoteByAID/quenlowcore/9/1", 2);
    // Anything but the add-failure toast counts here, since a success may raise a different
    // message or none at all.
    EXPECT_NE(toast(), "添加失败");
    EXPECT_TRUE(row->isHaveNoteForTesting());
    EXPECT_EQ(row->noteLabelForTesting()->text(), "my first note");
    ASSERT_FALSE(notes->noteArrayForTesting().empty());
    EXPECT_EQ(notes->noteArrayForTesting()[0].noteStr, "my first note");
}

// Question 4 has one own note. Saving unchanged text closes the overlay with no request. Three
// spaces are refused locally. A Body of 0 is a failed save that keeps the overlay and its text. A
// space, a line break and a space are accepted and saved.
TEST_F(NotesTest, EditingSavesOnlyAChangedTextThatIsNotBlank) {
    auto notes = openNotes(4);
    auto row = notes->myNoteVCForTesting();
    ASSERT_TRUE(row->isHaveNoteForTesting());
    // The options view is opened only if it is hidden, because it can still be open from an
    // earlier use. After 编辑, the overlay must be in a window, with the keyboard up and both of its
    // buttons clear of the keyboard.
    auto edit = [&] {
        if (row->optionsViewForTesting()->isHidden()) ui::testing::tap("选项");
        ui::testing::tap("编辑");
        auto overlay = row->updateNoteVCForTesting();
        EXPECT_TRUE(overlay && overlay->view()->window());
        // The keyboard the text view raises leaves 取消 and 保存 whole above it.
        EXPECT_TRUE(ui::Keyboard::isVisible());
        for (const char* title : {"取消", "保存"}) {
            auto button = overlay ? ui::testing::findByText(title, overlay->view().get()) : nullptr;
            EXPECT_TRUE(button) << title;
            if (button) {
                // Converting to a nil view gives window coordinates. A maxY no greater than the
                // keyboard's top edge means no part of the button lies under the keyboard.
                EXPECT_LE(button->convertRectToView(button->bounds(), nullptr).maxY(), ui::Keyboard::frame().y()) << title;
            }
        }
        return overlay;
    };
    // Counts the save requests made so far, so each step can check that a refused save sent
    // nothing.
    auto sets = [&] { return requestsTo("/SetUserNoteByID/quenlowcore/4").size(); };

    auto overlay = edit();
    ui::testing::tap("保存");
    // With the text unchanged, the overlay closes without any request.
    EXPECT_FALSE(overlay->view()->window()) << "unchanged: closed without a request";
    EXPECT_EQ(sets(), 0u);

    overlay = edit();
    ui::testing::clearAndType(*overlay->noteTextViewForTesting(), "   ");
    ui::testing::tap("保存");
    EXPECT_EQ(toast(), "内容不能为空");
    EXPECT_TRUE(overlay->view()->window());
    EXPECT_EQ(sets(), 0u);

    // Like a null Body on add, a Body of 0 counts as a failed save.
    server->setRawReply("exam/SetUserNoteByID", R"({"Body":0,"Message":"busy"})");
    ui::testing::clearAndType(*overlay->noteTextViewForTesting(), "改过的笔记");
    ui::testing::tap("保存");
    waitForRequests("/SetUserNoteByID/quenlowcore/4", 1);
    EXPECT_EQ(toast(), "修改失败");
    EXPECT_TRUE(overlay->view()->window()) << "a failed save keeps the overlay";
    EXPECT_EQ(overlay->noteTextViewForTesting()->text(), "改过的笔记");

    ui::testing::clearAndType(*overlay->noteTextViewForTesting(), " \n ");
    ui::testing::tap("保存");
    // This waits for the refresh after the successful save, the third page-1 request for question
    // 4.
    waitForRequests("/GetAllNoteByAID/quenlowcore/4/1", 3);
    EXPECT_FALSE(overlay->view()->window());
    EXPECT_EQ(toast(), "笔记修改成功");
    EXPECT_EQ(row->noteLabelForTesting()->text(), " \n ") << "spaces and line breaks are a text";
    ASSERT_EQ(notes->noteArrayForTesting().size(), 1u);
    // The list row is rebuilt from the refreshed page, so it shows the server's copy of the new
    // text.
    EXPECT_EQ(notes->noteArrayForTesting()[0].noteStr, " \n ") << "the list row shows the server's new text";
}

// Beside the edit panel a tap closes the keyboard and leaves the overlay open; on the panel's
// own blank places it does nothing.
TEST_F(NotesTest, ATapBesideTheEditPanelClosesTheKeyboard) {
    // The edit overlay raises the keyboard as it opens. The test then taps its title label, which
    // must keep the keyboard, and then a point beside the panel, which must close it.
    openNotes(4);
    ui::testing::tap("选项");
    ui::testing::tap("编辑");
    auto overlay = ui::testing::findByText("修改笔记");
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(ui::Keyboard::isVisible());
    ui::testing::tap(*overlay);
    EXPECT_TRUE(ui::Keyboard::isVisible()) << "a tap on the panel's title";
    // A tap near the window's left edge lands outside the panel but still inside the overlay.
    ui::testing::tapAt({5, 150});
    EXPECT_FALSE(ui::Keyboard::isVisible()) << "a tap beside the panel";
    EXPECT_TRUE(ui::testing::findByText("修改笔记")) << "the overlay stays";
    EXPECT_TRUE(ui::testing::findByText("保存"));
}

// Note 620 is the only note on question 4 and is the user's own. Deleting it goes through an alert
// that must be confirmed, and the refresh after it leaves the own-note row empty with the noNotes
// row below.
TEST_F(NotesTest, DeletingTheOnlyNoteLeavesTheNoNotesRow) {
    auto notes = openNotes(4);
    ASSERT_EQ(listed(notes->noteArrayForTesting()), (std::vector<std::int64_t>{620}));
    ui::testing::tap("选项");
    ui::testing::tap("删除");
    ui::testing::pressAlertButton("确定");
    waitForRequests("/GetAllNoteByAID/quenlowcore/4/1", 3);
    EXPECT_FALSE(notes->myNoteVCForTesting()->isHaveNoteForTesting());
    EXPECT_TRUE(notes->noteArrayForTesting().empty());
    ASSERT_EQ(notes->viewArrForTesting().size(), 2u);
    EXPECT_EQ(notes->viewArrForTesting()[1]->identifier(), "noNotes");
}

// Three users write on question 13. 甲 comes through addAs as demo, 乙 is posted directly after
// signIn() with note ID 0, and 丙 comes from a second account. Deleting the own note must list each
// remaining note only once.
TEST_F(NotesTest, DeletingOneOfThreeListsTheOtherTwoOnce) {
    addAs("demo", "demo1234", 13, "甲");
    signIn();
    auto reply = std::make_shared<AbstractService>()->doPostSynchronousRequest(
        ServerApi::apiUrl("1.0/json/exam/SetUserNoteByID/quenlowcore/13"), MyNote::noteBody(0, "乙"));
    // The reply's Message carries the ID the server gave the new note.
    std::int64_t mine = reply["Message"].intValue();
    addAs("13912345678", "Study2014", 13, "丙");
    signIn();
    auto notes = openNotes(13);
    ASSERT_EQ(notes->noteArrayForTesting().size(), 4u);  // with the sample's own note 625
    // The list runs newest first: 丙, then the user's 乙, then 甲, then the sample's 625.
    EXPECT_EQ(notes->noteArrayForTesting()[1].NID, mine);
    EXPECT_EQ(notes->myNoteVCForTesting()->currentNoteForTesting().NID, mine) << "the last own note";
    ui::testing::tap("选项");
    ui::testing::tap("删除");
    ui::testing::pressAlertButton("确定");
    waitForRequests("/GetAllNoteByAID/quenlowcore/13/1", 3);
    std::vector<std::string> texts;
    for (const auto& n : notes->noteArrayForTesting()) texts.push_back(n.noteStr.value_or(""));
    EXPECT_EQ(texts, (std::vector<std::string>{"丙", "甲", "第13题的笔记。"}));
    // One leading entry plus three note rows makes four view entries.
    EXPECT_EQ(notes->viewArrForTesting().size(), 4u);
}

// On the phone, question 11's first page overflows the table. A pull appends page 2 (609, 612,
// 613) and sets nextPage to 2.
TEST_F(NotesTest, PullingUpLoadsTheNextPageOnce) {
    auto notes = openNotes(11);
    auto table = notes->myTabelViewForTesting();
    ASSERT_TRUE(table->isScrollEnabled()) << "the first page is longer than the table";
    pullUp(*table);
    waitForRequests("/GetAllNoteByAID/quenlowcore/11/2", 1, pageIn(notes));
    EXPECT_EQ(listed(notes->noteArrayForTesting()), (std::vector<std::int64_t>{608, 607, 601, 610, 609, 612, 613}));
    EXPECT_EQ(notes->nextPageForTesting(), 2);
    // Note 609 arrives whole at 2000 times 30, or 60000 bytes.
    EXPECT_EQ(notes->noteArrayForTesting()[4].noteStr->size(), 2000u * 30u);
    // Markup in a user name is kept as text.
    EXPECT_EQ(notes->noteArrayForTesting()[6].userName, "<b>演示</b>用户");

    // A page whose notes are all listed already, then a failed transfer, then the end.
    Value again = Value::object(
        {{"Body", Value::array({Value::object({{"ID", 609}, {"AllTestID", 11}, {"UID", 1001}, {"UserNoteContent", "x"}})})}});
    server->setRawReply("exam/GetAllNoteByAID", again.toJson());
    // This page holds only note 609, which is already listed.
    pullUp(*table);
    waitForRequests("/GetAllNoteByAID/quenlowcore/11/3", 1, pageIn(notes));
    EXPECT_EQ(toast(), "没数据了");
    // nextPage moves only when a page adds notes. It stays at 2 here, so the next pull asks for
    // page 3 again.
    EXPECT_EQ(notes->nextPageForTesting(), 2);
    server->setRawReply("exam/GetAllNoteByAID", "not json");
    pullUp(*table);
    // The failed transfer also leaves nextPage alone, so this is page 3's second request.
    waitForRequests("/GetAllNoteByAID/quenlowcore/11/3", 2, pageIn(notes));
    EXPECT_EQ(toast(), os::Bundle::localizedString("requestFaile"));
    pullUp(*table);
    // The raw replies are used up, and the server's own page 3 has nothing, which gives the
    // end-of-data toast.
    waitForRequests("/GetAllNoteByAID/quenlowcore/11/3", 3, pageIn(notes));
    EXPECT_EQ(toast(), "没数据了");
    EXPECT_EQ(notes->noteArrayForTesting().size(), 7u);
    // After all of this the footer is back in its normal state, not stuck loading.
    EXPECT_EQ(notes->loadMoreFooterViewForTesting()->state(), LoadMoreFooterView::kNormal);
}

// The question ID in the session is changed just after the pull starts. The load-more must still
// ask for the question it began for, 11, and not 1.
TEST_F(NotesTest, ALoadMoreNamesTheQuestionItStartedFor) {
    auto notes = openNotes(11);
    pullUp(*notes->myTabelViewForTesting());
    app->userSession().set("ALLTESTID", "1");  // before the request's thread has run, perhaps
    waitForRequests("/GetAllNoteByAID/quenlowcore/11/2", 1, pageIn(notes));
    EXPECT_TRUE(requestsTo("/GetAllNoteByAID/quenlowcore/1/2").empty());
    EXPECT_EQ(notes->noteArrayForTesting().size(), 7u);
}

// On the pad the first page of question 11 (ten items, four of them notes) does not fill the
// list: the footer shows under it and a pull brings the second page, the user's own notes in it.
TEST_F(PadNotesTest, AFirstPageShorterThanTheListTakesAPullForTheNext) {
    // On the pad the four notes of page 1 fit inside the table, so the footer with its pull hint
    // is already on screen.
    auto notes = openNotes(11);
    auto table = notes->myTabelViewForTesting();
    ASSERT_EQ(listed(notes->noteArrayForTesting()), (std::vector<std::int64_t>{608, 607, 601, 610}));
    ASSERT_LT(table->contentSize().height, table->frame().height()) << "the first page fits the pad's list";
    auto footer = notes->loadMoreFooterViewForTesting();
    EXPECT_TRUE(ui::testing::isVisible(*footer)) << "the footer under the fourth note";
    EXPECT_EQ(footer->statusLabel()->text(), "上拉即可加载更多...");

    // A short pull, or one down from the top, asks for nothing.
    ui::testing::drag(*table, {0, 40});
    ui::testing::drag(*table, {0, -120});
    // Both drags are finished and neither sent a page-2 request.
    EXPECT_TRUE(requestsDone());
    EXPECT_TRUE(requestsTo("/GetAllNoteByAID/quenlowcore/11/2").empty());

    pullUp(*table);
    waitForRequests("/GetAllNoteByAID/quenlowcore/11/2", 1, pageIn(notes));
    EXPECT_EQ(listed(notes->noteArrayForTesting()), (std::vector<std::int64_t>{608, 607, 601, 610, 609, 612, 613}));
    // Note 612 is the user's own, so own notes can arrive on later pages too. The second own
    // note's text is found inside the table.
    EXPECT_EQ(notes->noteArrayForTesting()[5].userName, "我");
    EXPECT_TRUE(ui::testing::findByText("第二条自己的笔记：先找先行词。", table.get()));
    EXPECT_EQ(notes->nextPageForTesting(), 2);
}

// A short list shows its footer while the server may have more: until a pull brings nothing new
// (also from a server that sends the same full page for every page) or a page shorter than the
// first. A failed transfer leaves the footer for another try.
TEST_F(PadNotesTest, AShortListKeepsItsFooterUntilThePagesEnd) {
    // In each case, a short list first meets a failed transfer that keeps its footer. Then it gets
    // a reply that ends the pages: an empty second page, page 1 repeated, a Body that is an object
    // instead of an array, or a one-note page shorter than the first.
    struct Case {
        const char* name;
        int aid;
        const char* raw;  // the reply to the pull, or nullptr for the server's own
        std::vector<std::int64_t> after;
    };
    const Case cases[] = {
        {.name = "one note, and no second page", .aid = 4, .raw = nullptr, .after = {620}},
        {.name = "the same page again", .aid = 11, .raw = "again", .after = {608, 607, 601, 610}},
        {.name = "a reply of another shape", .aid = 11, .raw = R"({"Body":{"ID":7001}})", .after = {608, 607, 601, 610}},
        {.name = "a second page shorter than the first, with a new note",
         .aid = 11,
         .raw = R"({"Body":[{"ID":7001,"AllTestID":11,"UID":1002,"UserName":"阿诚","UserNoteContent":"新的一条"}]})",
         .after = {608, 607, 601, 610, 7001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the records lets each case count its own page-2 requests from zero.
        server->clearRecords();
        auto notes = openNotes(c.aid);
        auto table = notes->myTabelViewForTesting();
        ASSERT_LT(table->contentSize().height, table->frame().height());
        ASSERT_TRUE(ui::testing::isVisible(*notes->loadMoreFooterViewForTesting()));
        const std::string pagePath = "/GetAllNoteByAID/quenlowcore/" + std::to_string(c.aid) + "/2";

        // A failed transfer first: the footer stays for another pull.
        server->setReplyFault("exam/GetAllNoteByAID", refserver::ReplyFault::NoReply, 1);
        pullUp(*table);
        waitForRequests(pagePath, 1, pageIn(notes));
        EXPECT_EQ(toast(), os::Bundle::localizedString("requestFaile"));
        EXPECT_TRUE(ui::testing::isVisible(*notes->loadMoreFooterViewForTesting()));

        if (c.raw) {
            std::string raw = c.raw;
            // Page 1 is fetched live here so that page 2 repeats it exactly.
            if (raw == "again") raw = std::make_shared<AbstractService>()->doGetSynchronousRequest(
                                             ServerApi::apiUrl("1.0/json/exam/GetAllNoteByAID/quenlowcore/11/1")).toJson();
            server->setRawReply("exam/GetAllNoteByAID", raw);
        }
        pullUp(*table);
        waitForRequests(pagePath, 2, pageIn(notes));
        EXPECT_EQ(listed(notes->noteArrayForTesting()), c.after);
        EXPECT_FALSE(ui::testing::isVisible(*notes->loadMoreFooterViewForTesting())) << "nothing more to load";
        EXPECT_FALSE(table->isScrollEnabled());
        // With scrolling off, the pullUp helper reports a test Failure, and no third request is
        // sent.
        EXPECT_THROW(pullUp(*table), ui::testing::Failure);
        EXPECT_EQ(requestsTo(pagePath).size(), 2u);
        ui::testing::tapBack();
        ui::testing::settle();
        // The wait lets the toast expire, so it does not carry into the next case.
        ui::testing::wait(1.1);  // the toast's time
    }
}

}  // namespace
}  // namespace notestest
