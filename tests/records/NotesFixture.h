#pragma once
// A test world for the notes screens: the answering screen's world (the reference server on
// loopback, a signed-in user, the subject's "appInfo"), the sample bank installed, and the notes
// screens registered; helpers to open a question's notes, read the rows and pull the list up.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "records/notes/AllNoteViewController.h"
#include "records/notes/MyNoteViewController.h"
#include "records/notes/NoteScreens.h"
#include "records/notes/NoteSession.h"
#include "records/notes/UpdateNoteViewController.h"
#include "tests/practice/ExammingFixture.h"

namespace notestest {

using os::Value;

class NotesTest : public practicetest::ExammingTest {
protected:
    void SetUp() override {
        ExammingTest::SetUp();
        installSampleBank();
        registerNoteScreens();
        signIn();
    }
    void TearDown() override {
        NoteSession::updateNote().reset();
        ExammingTest::TearDown();
    }

    // From the answering screen on that question, its notes button; waits until the notes are built.
    std::shared_ptr<AllNoteViewController> openNotes(int aid) {
        auto vc = open(run(1, aid));
        vc->openMyNote();
        std::shared_ptr<AllNoteViewController> notes;
        EXPECT_TRUE(waitFor([&] {
            notes = std::dynamic_pointer_cast<AllNoteViewController>(nav->topViewController());
            return notes && notes->isViewLoaded() && notes->isFirstViewForTesting() == 0 && notes->myNoteVCForTesting();
        })) << "the notes did not open";
        ui::testing::settle();
        ui::testing::wait(ui::HUD::kAnimation + 0.1);  // the progress overlays fade
        return notes;
    }
    // The ids of the listed notes, in row order.
    static std::vector<std::int64_t> listed(const std::vector<Note>& notes) {
        std::vector<std::int64_t> out;
        for (const auto& n : notes) out.push_back(n.NID);
        return out;
    }
    // Waits for a request's reply to have been handled: the server saw count requests to the
    // path, then until handled holds (without one, until no request is on its way).
    void waitForRequests(const std::string& suffix, size_t count, const std::function<bool()>& handled = {}) {
        EXPECT_TRUE(waitFor([&] { return requestsTo(suffix).size() >= count; })) << suffix;
        if (handled)
            EXPECT_TRUE(waitFor(handled)) << suffix;
        else
            EXPECT_TRUE(requestsDone()) << suffix;
        ui::testing::pump();
    }
    // A load-more's reply has been handled.
    static std::function<bool()> pageIn(const std::shared_ptr<AllNoteViewController>& notes) {
        return [notes] { return !notes->isNextPageForTesting(); };
    }
    // Pulls the list up `over` points past its end and lets go (a list shorter than the table
    // ends at the table's top).
    static void pullUp(ui::TableView& table, double over = 70) {
        double end = std::max(0.0, table.contentSize().height - table.frame().height());
        ui::testing::drag(table, {0, end + over - table.contentOffset().y});
    }
    // Another user adds a note on a question (signs in as them; sign the user in again after).
    void addAs(const std::string& name, const std::string& password, int aid, const std::string& text) {
        signIn(name, password);
        auto reply = std::make_shared<AbstractService>()->doPostSynchronousRequest(
            ServerApi::apiUrl("1.0/json/exam/SetUserNoteByID/quenlowcore/" + std::to_string(aid)), MyNote::noteBody(0, text));
        ASSERT_TRUE(reply["Body"].boolValue()) << reply.toJson();
    }
};

// A notes fixture on the pad's screen, where a first page of notes may not fill the list.
template <class Fixture>
class OnThePad : public Fixture {
protected:
    void SetUp() override {
        this->env.useScreen(ui::Screen::kPadSize);
        Fixture::SetUp();
        ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    }
    void TearDown() override {
        ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
        Fixture::TearDown();
    }
};
using PadNotesTest = OnThePad<NotesTest>;

}  // namespace notestest
