#include "practice/functions/TestBuilder.h"

#include <set>
#include <string_view>

#include "core/store/QuestionObjects.h"
#include "core/store/TestDAO.h"

namespace {

using os::Value;
using QuestionList = TestBuilder::QuestionList;

// How a session's objects are read.
enum class Shape {
    Mixed,   // "ATEST": single questions and both kinds of group, told apart by their keys
    A3,      // groups sharing a stem
    B,       // groups sharing an option list
    Single,  // single questions with options
    Free,    // single questions without options
};

struct SessionType {
    std::string_view type;
    const char* ids;         // the comma list of question ids
    const char* favourites;  // the user's favourite ids of this type
    const char* inlineKey;   // the question objects themselves
    Shape shape;
};

constexpr SessionType kTypes[] = {
    {"ATEST", "ATestid", "ATest", "ATests", Shape::Mixed},      {"A3TEST", "A3Testid", "A3Test", "A3Tests", Shape::A3},
    {"BTEST", "BTestid", "BTest", "BTests", Shape::B},          {"XTEST", "XTestid", "XTest", "XTests", Shape::Single},
    {"PDTEST", "PDTestid", "PDTest", "PDTests", Shape::Single}, {"JDTEST", "JDTestid", "JDTest", "JDTests", Shape::Free},
    {"TKTEST", "TKTestid", "TKTest", "TKTests", Shape::Free},
};

const SessionType* typeOf(const Value& session) {
    const Value& type = session["Type"];
    if (!type.isString()) return nullptr;
    for (const auto& t : kTypes)
        if (t.type == type.str()) return &t;
    return nullptr;
}

// Whether id is one of the ids of a comma list (blanks around an id do not count).
bool listHolds(const std::string& list, const std::string& id) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string_view token(list.data() + start, end - start);
        while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
        if (!token.empty() && token == id) return true;
        start = end + 1;
    }
    return false;
}

// The records of one session, appended to out.
class SessionRecords {
public:
    SessionRecords(const Value& session, const SessionType& type, QuestionList& out)
        : session_(session), type_(type), favourites_(textFormOf(session[type.favourites])), out_(out) {}

    void add(const Value& object) {
        if (!object.isObject()) return;
        switch (type_.shape) {
            case Shape::Single: single(object, true); break;
            case Shape::Free: single(object, false); break;
            case Shape::A3: a3Group(object, "A3TestID"); break;
            case Shape::B: bGroup(object); break;
            case Shape::Mixed:
                if (object.contains("Answer"))
                    single(object, true);
                else if (object.contains("ChoiseItems"))
                    bGroup(object);
                else if (object.contains("FrontTitle"))
                    a3Group(object, "ID");
                break;
        }
    }

private:
    Questions::Ptr record() {
        auto q = Questions::make();
        q->type = std::string(type_.type);
        q->style = textFormOf(session_["Style"]);
        q->styleID = textFormOf(session_["StyleID"]);
        q->Style_Explain = textFormOf(session_["Description"]);
        q->IsFirst = out_.size() == firstIndex_;
        out_.push_back(q);
        return q;
    }

    bool isFav(const std::optional<std::string>& aid) const { return aid && favourites_ && listHolds(*favourites_, *aid); }

    void single(const Value& object, bool withOptions) {
        auto q = record();
        q->AllTestID = textFormOf(object["AID"]);
        q->AllTest_EplID = textFormOf(object["ID"]);
        q->MainTitle = textFormOf(object["Title"]);
        q->Answer = textFormOf(object["Answer"]);
        q->Explain = textFormOf(object["Explain"]);
        if (withOptions) q->ChoiceItems = Item::listFromValue(object["Items"]);
        q->IsFav = isFav(q->AllTestID);
    }

    // A group sharing a stem: each element has its own options. countedBy: the key an element
    // needs to be a sub-question.
    void a3Group(const Value& group, const char* countedBy) { subQuestions(group, countedBy, nullptr); }

    // A group sharing an option list. Its id and stem go to every sub-question even when the list
    // is empty: answers, logs and records find a question by its id.
    void bGroup(const Value& group) {
        auto options = Item::listFromValue(group["ChoiseItems"]);
        subQuestions(group, "BTestID", &options);
    }

    // One record per element of the group's "Items" that has countedBy, in their order; with
    // shared options, those instead of each element's own.
    void subQuestions(const Value& group, const char* countedBy, const std::optional<std::vector<Item>>* shared) {
        auto aid = textFormOf(group["AID"]);
        auto front = textFormOf(group["FrontTitle"]);
        bool fav = isFav(aid);
        for (const auto& e : group["Items"].items()) {
            if (!e.isObject() || !e.contains(countedBy)) continue;
            auto q = record();
            q->AllTestID = aid;
            q->FrontTitle = front;
            q->IsFav = fav;
            q->AllTest_EplID = textFormOf(e["ID"]);
            q->MainTitle = textFormOf(e["Title"]);
            q->Answer = textFormOf(e["Answer"]);
            q->Explain = textFormOf(e["Explain"]);
            q->ChoiceItems = shared ? *shared : Item::listFromValue(e["Items"]);
        }
    }

    const Value& session_;
    const SessionType& type_;
    std::optional<std::string> favourites_;
    QuestionList& out_;
    size_t firstIndex_ = out_.size();
};

template <class ObjectsOf>
std::optional<QuestionList> build(const Value& paper, ObjectsOf objectsOf) {
    const Value& sessions = paper["Sessions"];
    if (!sessions.isArray()) return std::nullopt;
    QuestionList out;
    for (const auto& session : sessions.items()) {
        const SessionType* type = session.isObject() ? typeOf(session) : nullptr;
        if (!type) continue;
        SessionRecords records(session, *type, out);
        for (const auto& object : objectsOf(session, *type)) records.add(object);
    }
    return out;
}

}  // namespace

std::optional<QuestionList> TestBuilder::changeJSonToTestArrayByDB(const Value& paper) {
    return build(paper, [](const Value& session, const SessionType& type) {
        auto ids = textFormOf(session[type.ids]);
        if (!ids) return std::vector<Value>{};
        return TestDAO().getTestListWithType(type.type, *ids);
    });
}

std::optional<QuestionList> TestBuilder::changeJSonToTestArray(const Value& paper) {
    return build(paper, [](const Value& session, const SessionType& type) -> const Value::Array& {
        return session[type.inlineKey].items();
    });
}

Value TestBuilder::cutPaperToQuestions(const Value& paper, const QuestionList& questions) {
    std::set<std::string> wanted;
    for (const auto& q : questions)
        if (q && q->AllTestID) wanted.insert(*q->AllTestID);
    Value out = paper;
    if (!out["Sessions"].isArray()) return out;
    for (auto& session : out.member("Sessions").mutableItems()) {
        const SessionType* type = session.isObject() ? typeOf(session) : nullptr;
        if (!type) continue;
        auto ids = textFormOf(session[type->ids]);
        if (!ids) continue;
        std::string kept;
        size_t start = 0;
        while (start <= ids->size()) {
            size_t end = ids->find(',', start);
            if (end == std::string::npos) end = ids->size();
            std::string token = ids->substr(start, end - start);
            token.erase(0, token.find_first_not_of(" \t"));
            token.erase(token.find_last_not_of(" \t") + 1);
            if (!token.empty() && wanted.count(token)) kept += (kept.empty() ? "" : ",") + token;
            start = end + 1;
        }
        session.set(type->ids, kept);
    }
    return out;
}
