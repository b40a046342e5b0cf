// What the answering screen keeps of the answers: favourites toggled on the server, the notes
// it fetches before it opens them, and the signed-in user's learning records and resume point.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/session/ScreenKit.h"
#include "core/session/ScreenRegistry.h"
#include "core/subject/SubjectHolder.h"
#include "platform/os/Bundle.h"
#include "practice/answering/ExammingParts.h"
#include "practice/answering/ExammingViewController.h"
#include "practice/answering/PracticeNeighbours.h"
#include "practice/answering/TestPager.h"

namespace fs = std::filesystem;
using os::Value;

// One favourite request: which question it toggled, and whether it was the latest toggle of it.
class ExammingViewController::FavouriteRequest : public MyFavoriteDelegate,
                                                 public std::enable_shared_from_this<FavouriteRequest> {
public:
    std::weak_ptr<ExammingViewController> screen;
    Questions::Ptr question;
    std::uint64_t toggle = 0;
    bool added = false;
    void didAddfavour(bool ok, const Value& json) override { answered(ok, json); }
    void didCancelToFavIDs(bool ok, const Value& json) override { answered(ok, json); }

private:
    void answered(bool ok, const Value& json) {
        auto s = screen.lock();
        if (!s) return;
        auto keep = shared_from_this();
        s->favouriteAnswered(question, toggle, added, ok, json);
        std::erase_if(s->favRequests_, [this](const auto& r) { return r.get() == this; });
    }
};

// ---- Favourites

std::shared_ptr<MyFavorite> ExammingViewController::getFavoriteBLL() {
    if (!favoriteBLL_) favoriteBLL_ = std::make_shared<MyFavorite>();
    return favoriteBLL_;
}

void ExammingViewController::favClick() {
    auto q = setup_.testPager ? setup_.testPager->currentTest : nullptr;
    if (!q) return;
    favoriteBLL_ = std::make_shared<MyFavorite>();
    auto request = std::make_shared<FavouriteRequest>();
    request->screen = weakSelf<ExammingViewController>();
    request->question = q;
    favoriteBLL_->setDelegate(request);
    if (!kit::reachableOrAlert()) return;
    request->toggle = ++favToggles_[q.get()];
    request->added = !q->IsFav;
    favRequests_.push_back(request);
    std::string subject = SubjectHolder::current().value;
    if (q->IsFav) {
        getFavoriteBLL()->cancelToFavIDs(subject, {q->AllTestID.value_or("")});
        q->IsFav = false;
        jsOnVisiblePage(5);
        kit::toast("取消收藏成功");
    } else {
        // The id as a number; an id that is none goes as its text.
        std::string text = q->AllTestID.value_or("");
        std::int64_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        Value id = error == std::errc() && end == text.data() + text.size() ? Value(number) : Value(text);
        Value body = Value::object({{"AllTestID", id}, {"AppEName", subject}, {"FavTypeID", 1}, {"StarNum", 3}});
        getFavoriteBLL()->addfavour(body.toJson());
        q->IsFav = true;
        jsOnVisiblePage(4);
        kit::toast("收藏成功");
    }
}

void ExammingViewController::favouriteAnswered(const Questions::Ptr& q, std::uint64_t toggle, bool added, bool ok,
                                               const Value& reply) {
    if (ok || !q || favToggles_[q.get()] != toggle) return;
    // The server said no: the flag and the picture go back, and the user hears why.
    q->IsFav = !added;
    if (auto wv = viewShowing(q)) QBHelper::jsClickType(*wv, added ? 5 : 4);
    // The server's own word when it gave one, else the text of a request that failed.
    kit::toast(kit::messageOr(reply, kit::failureText(Value())));
}

// ---- Notes

void ExammingViewController::openMyNote() {
    auto q = setup_.testPager ? setup_.testPager->currentTest : nullptr;
    if (!q) return;
    allNoteJson_ = Value::array();
    myNoteJson_ = Value::array();
    // Counted apart from the pages' loads: a page finishing between the two replies must
    // neither hold the notes back nor be forgotten itself.
    noteReplies_ = 0;
    auto app = examming::appDelegate();
    std::string ename;
    if (app) {
        app->userSession().set("ALLTESTID", q->AllTestID.value_or(""));
        ename = app->userSession()["appInfo"]["EName"].stringValue();
    }
    myNoteBll_ = std::make_shared<MyNote>();
    myNoteBll_->setDelegate(self<MyNoteDelegate>());
    myNoteBll_->getMyNote(ename, q->AllTestID.value_or(""));
    myNoteBll_->getAllNoteByAID(ename, q->AllTestID.value_or(""), 1);
    isIntoNote_ = true;
}

void ExammingViewController::didGetMyNote(bool, const Value& json) {
    ++noteReplies_;
    myNoteJson_ = MyNote::withoutRepeats(json["Body"]);
    notesReplyIn();
}

void ExammingViewController::didGetAllNoteByAID(bool ok, const Value& json) {
    ++noteReplies_;
    const Value& body = json["Body"];
    if (ok && !body.isNoneOrNull())
        allNoteJson_ = body.isArray() ? body : Value::array();
    else
        allNoteJson_ = Value();
    notesReplyIn();
}

void ExammingViewController::notesReplyIn() {
    if (noteReplies_ != 2) return;
    noteReplies_ = 0;
    auto vc = ScreenRegistry::instantiate(neighbours::kNotes);
    if (auto notes = std::dynamic_pointer_cast<NotesScreen>(vc)) {
        notes->setJson(allNoteJson_);
        notes->setMyNoteJson(myNoteJson_);
    }
    if (vc) ScreenRegistry::push(*this, vc);
}

// ---- Learning records

learning::RecordInput ExammingViewController::recordInput() {
    learning::RecordInput in;
    in.mode = currentMode_;
    in.chapterName = setup_.chapterName;
    if (setup_.testPager) {
        in.questions = setup_.testPager->testArray;
        in.current = setup_.testPager->currentTest;
    }
    in.testsJSON = setup_.testsJSON;
    return in;
}

bool ExammingViewController::replyIsEmpty() const {
    if (currentMode_ == ExamMode::Reading || !setup_.testPager) return false;
    return std::any_of(setup_.testPager->testArray.begin(), setup_.testPager->testArray.end(),
                       [](const auto& q) { return q && q->reply && !q->reply->empty(); });
}

void ExammingViewController::saveToLearningRecord() {
    auto user = userName();
    if (!user || !replyIsEmpty()) return;
    Value record = learning::makeLearningRecord(recordInput(),
                                                examming::timeOf(std::chrono::system_clock::now(), examming::kTimeFormat));
    // The study function the run was made under: a restore takes it up again, so the run's resume
    // point is offered where the run belongs.
    auto app = examming::appDelegate();
    record.set("CurrentModule", code(app ? app->currentModule() : StudyFunction::None));
    learning::saveToLearningRecordList(learning::userFile(QBHelper::learningRecordSavePath(), *user),
                                       SubjectHolder::current().value, record);
}

void ExammingViewController::saveToLastLearningRecord() {
    if (currentMode_ == ExamMode::Reading || setup_.unSaveRecord) return;
    auto user = userName();
    if (!user) return;
    auto app = examming::appDelegate();
    learning::writeLastLearningRecord(
        learning::userFile(QBHelper::lastLearningRecordSavePath(), *user), SubjectHolder::current().value, recordInput(),
        examming::timeOf(std::chrono::system_clock::now(), examming::kTimeFormat),
        app ? app->currentModule() : StudyFunction::None, os::Bundle::infoValue("CFBundleName").stringValue());
}

void ExammingViewController::delectLastLearningRecord() {
    auto user = userName();
    if (!user) return;
    std::error_code ec;
    fs::remove(learning::userFile(QBHelper::lastLearningRecordSavePath(), *user), ec);
}
