/*
 * Tests how the home screen restores a saved practice point for the signed-in user against the
 * question bank now on disk. SetUp picks the subject and signs in "demo". Each case writes the
 * bank with bankWith and the resume file with saveResume. It then calls
 * getLastLearningRecordByUser before isHaveRecord, processingData or
 * lastLearningRecordDicForTesting read the result. point builds a resume point over the six-record
 * run kRun with the replies kReplies, and restored flattens the restored list into rows that can
 * be compared.
 */
#include <filesystem>

#include "core/session/QBHelper.h"
#include "home/MainInterfaceViewController1.h"
#include "platform/os/AtomicFile.h"
#include "tests/home/GeneratedBank.h"
#include "tests/home/HomeFixture.h"

namespace fs = std::filesystem;
using generated::Question;
using os::Value;

namespace {

// Record 4 is a group, so the six records take eight replies, three of them for record 4.
const std::vector<Question> kRun = {{1, "ATEST"}, {2, "XTEST"}, {3, "JDTEST"}, {4, "A3TEST"}, {5, "ATEST"}, {6, "ATEST"}};
// One reply per record: 1 right, 2 wrong, 3 free text, the group's three (right, wrong, right),
// 5 unanswered, 6 right.
const std::vector<std::string> kReplies = {"B", "A", "自由回答", "A", "C", "C", "", "B"};

class ResumeTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        // The stored subject value matches the bank file name and the subject that point writes by
        // default, so the default point belongs to the chosen subject.
        defaults().setObject(Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}), "saveAppName");
        // "demo" is also the owner saveResume writes for; the last test erases this entry to show
        // that nothing is read without a user.
        app->userSession().set("userInfo", Value::object({{"UserName", "demo"}, {"Pwd", "demo1234"}}));
        home = ScreenRegistry::instantiateAs<MainInterfaceViewController1>(MainInterfaceViewController1::kIdentifier);
    }
    // The bank holds these questions; the resume file names the whole run.
    void bankWith(const std::vector<Question>& questions) {
        ASSERT_TRUE(generated::writeBank(fs::path(QBHelper::dbSavePath()) / "quenlowcore.db", questions));
    }
    void saveResume(const Value& point) {
        ASSERT_TRUE(generated::writeResumeFile(QBHelper::lastLearningRecordSavePath(), "demo", point));
    }
    // Each call builds the whole run and all its replies; only the current ID, the subject and the
    // module vary.
    static Value point(const std::string& currentID = "5", const std::string& subject = "quenlowcore", int module = 10) {
        return generated::resumePoint(subject, module, generated::paperOf(kRun), generated::testsRecord(kRun, kReplies),
                                      currentID);
    }
    struct Restored {
        std::string id;
        std::string reply;  // "-" for none
        int state;
        // The defaulted comparison lets EXPECT_EQ compare whole vectors of rows.
        bool operator==(const Restored&) const = default;
    };
    static std::vector<Restored> restored(const PracticeResumeDict& d) {
        std::vector<Restored> out;
        // A missing reply becomes "-", which keeps it apart from the empty reply that question 5
        // is expected to come back with.
        for (const auto& q : d.TestsList) out.push_back({q->AllTestID.value_or("?"), q->reply.value_or("-"), q->state});
        return out;
    }
    std::shared_ptr<MainInterfaceViewController1> home;
};

// The expected rows show replies matched by question ID, not by position: dropping question 1 or 3
// from the bank drops only that row. States read 2 for right, 3 for wrong, 1 for free text and 0
// for unanswered.
TEST_F(ResumeTest, RepliesComeBackJudgedWhereverTheirQuestionsNowStand) {
    struct Case {
        const char* name;
        std::vector<Question> bank;
        std::string currentID;
        std::vector<Restored> expected;
        std::string current;  // AllTestID of CurrentTest, "" for the empty record
    };
    auto without = [](std::int64_t aid) {
        std::vector<Question> out;
        for (const auto& q : kRun)
            if (q.aid != aid) out.push_back(q);
        return out;
    };
    const Case cases[] = {
        {"aligned",
         kRun,
         "5",
         {{"1", "B", 2},
          {"2", "A", 3},
          {"3", "自由回答", 1},
          {"4", "A", 2},
          {"4", "C", 3},
          {"4", "C", 2},
          {"5", "", 0},
          {"6", "B", 2}},
         "5"},
        {"shifted: the first question left the bank",
         without(1),
         "5",
         {{"2", "A", 3}, {"3", "自由回答", 1}, {"4", "A", 2}, {"4", "C", 3}, {"4", "C", 2}, {"5", "", 0}, {"6", "B", 2}},
         "5"},
        {"shifted: a question before the group left",
         without(3),
         "4",
         {{"1", "B", 2}, {"2", "A", 3}, {"4", "A", 2}, {"4", "C", 3}, {"4", "C", 2}, {"5", "", 0}, {"6", "B", 2}},
         "4"},
        {"the current question left the bank",
         without(5),
         "5",
         {{"1", "B", 2}, {"2", "A", 3}, {"3", "自由回答", 1}, {"4", "A", 2}, {"4", "C", 3}, {"4", "C", 2}, {"6", "B", 2}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bankWith(c.bank);
        saveResume(point(c.currentID));
        // Each case rewrites both files and then reloads before reading anything back.
        home->getLastLearningRecordByUser();
        ASSERT_TRUE(home->isHaveRecord(StudyFunction::QuickPractice));
        auto d = home->processingData();
        EXPECT_EQ(restored(d), c.expected);
        // When the current question has left the bank, a CurrentTest still exists, but with an
        // empty or missing ID and outside TestsList.
        ASSERT_TRUE(d.CurrentTest);
        EXPECT_EQ(d.CurrentTest->AllTestID.value_or(""), c.current);
        bool inList = std::find(d.TestsList.begin(), d.TestsList.end(), d.CurrentTest) != d.TestsList.end();
        EXPECT_EQ(inList, !c.current.empty());
        EXPECT_EQ(d.ReplyRecordDict["ChapterName"].str(), "生成的练习");
        EXPECT_EQ(d.JsonObject["Body"]["Name"].str(), "生成的练习");
    }
}

// "offered" is what isHaveRecord reports; "kept" means the file was read into a point at all. A
// foreign subject or module is therefore read but not offered, while a malformed file is not kept.
TEST_F(ResumeTest, APointIsOfferedOnlyForItsSubjectAndModuleWithQuestionsLeft) {
    bankWith(kRun);
    struct Case {
        const char* name;
        std::function<void()> write;
        bool offered;
        bool kept;  // the point was read (of the right shape)
    };
    const Case cases[] = {
        {"its own", [&] { saveResume(point()); }, true, true},
        {"another subject", [&] { saveResume(point("5", "quenlowlisten")); }, false, true},
        {"another module", [&] { saveResume(point("5", "quenlowcore", code(StudyFunction::Favourites))); }, false, true},
        {"every question gone",
         [&] {
             // IDs 901 and 902 are absent from the bank, which holds only kRun, and no replies are
             // given.
             std::vector<Question> gone = {{901, "ATEST"}, {902, "A3TEST"}};
             saveResume(
                 generated::resumePoint("quenlowcore", 10, generated::paperOf(gone), generated::testsRecord(gone, {}), "901"));
         },
         false, true},
        {"not a property list",
         [&] { os::writeFileAtomically(QBHelper::lastLearningRecordSavePath() + "/" + os::Crypto::md5Hex("demo"), "{"); },
         false, false},
        {"a list of texts",
         [&] {
             // These cases write straight to the file the reader uses for "demo", named by the MD5
             // hex of the user name.
             os::PropertyList::write(Value::array({"x"}),
                                     QBHelper::lastLearningRecordSavePath() + "/" + os::Crypto::md5Hex("demo"));
         },
         false, false},
        {"an empty list",
         [&] {
             os::PropertyList::write(Value::array(), QBHelper::lastLearningRecordSavePath() + "/" + os::Crypto::md5Hex("demo"));
         },
         false, false},
        {"a record without its test",
         [&] {
             Value p = point();
             // Keeps the point's shape but makes its test record unreadable.
             p.member("LearningRecordArr").set("TestsJSON", "not JSON");
             saveResume(p);
         },
         false, false},
        {"cut off mid-write",
         [&] {
             saveResume(point());
             fs::path file = QBHelper::lastLearningRecordSavePath() + "/" + os::Crypto::md5Hex("demo");
             // Halving the file leaves a truncated property list.
             fs::resize_file(file, fs::file_size(file) / 2);
         },
         false, false},
        {"records as a list",
         [&] {
             Value p = point();
             // Wraps the record dictionary in a one-element array, a shape the reader is expected
             // to reject.
             p.set("LearningRecordArr", Value::array({p["LearningRecordArr"]}));
             saveResume(p);
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        home->getLastLearningRecordByUser();
        EXPECT_EQ(home->isHaveRecord(StudyFunction::QuickPractice), c.offered);
        EXPECT_EQ(home->lastLearningRecordDicForTesting().has_value(), c.kept);
    }

    // Nobody signed in: nothing is read.
    saveResume(point());
    // The resume file stays in place and only the signed-in user is removed, so the empty result
    // comes from the missing user.
    app->userSession().erase("userInfo");
    home->getLastLearningRecordByUser();
    EXPECT_FALSE(home->lastLearningRecordDicForTesting());
    EXPECT_FALSE(home->isHaveRecord(StudyFunction::QuickPractice));
}

}  // namespace
