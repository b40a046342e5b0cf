/*
 * Reads a data folder's server.json once into a DataSet that is not changed after loading. It
 * holds subjects (product, chapter tree, styles, questions sorted by AID, packages), users,
 * announcements, notes and seeded study records. Lookup methods return pointers into this object's
 * containers, or nullptr. Static helpers walk a chapter tree, pick questions by chapter set, find
 * one question by binary search, and turn a question list into a test paper. question() depends on
 * load() having sorted each subject's questions by AID.
 */
#include "tools/refserver/DataSet.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using os::Value;

namespace refserver {

namespace {

// Per question type code, the keys a test-paper session uses for its comma-joined id list and its
// favourite list.
struct SessionKeys {
    const char* type;
    const char* ids;
    const char* favourites;
};

// testPaper gives a style a session only when the style's type equals one of these type codes.
constexpr SessionKeys kSessionKeys[] = {
    {"ATEST", "ATestid", "ATest"},    {"A3TEST", "A3Testid", "A3Test"}, {"BTEST", "BTestid", "BTest"},
    {"XTEST", "XTestid", "XTest"},    {"PDTEST", "PDTestid", "PDTest"}, {"JDTEST", "JDTestid", "JDTest"},
    {"TKTEST", "TKTestid", "TKTest"},
};

// Adds the node's ID and, recursively, every ID under "Childs". The set absorbs repeated IDs.
void collect(const Value& node, std::set<std::int64_t>& out) {
    out.insert(node["ID"].intValue());
    for (const auto& c : node["Childs"].items()) collect(c, out);
}

}  // namespace

std::optional<DataSet> DataSet::load(const fs::path& dataDir, std::string* error) {
    std::ifstream in(dataDir / "server.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // A file that failed to open leaves `in` false, so parsing is skipped and the error below is
    // reported.
    auto m = in ? Value::parseJson(ss.str()) : std::nullopt;
    if (!m || !m->isObject()) {
        if (error) *error = "no readable server.json in " + dataDir.string();
        return std::nullopt;
    }
    DataSet d;
    d.dir_ = dataDir;
    d.series_ = (*m)["series"];
    for (const auto& [series, list] : (*m)["provinces"].members()) d.provinces_[series] = list;
    for (const auto& [value, s] : (*m)["subjects"].members()) {
        Subject sub;
        // Only Key, Value and Count are kept; Subject::value() reads the subject's name back from
        // "Value".
        sub.product = Value::object({{"Key", s["Key"]}, {"Value", s["Value"]}, {"Count", s["Count"]}});
        sub.appInfo = s["appInfo"];
        // A missing chapters or packages entry becomes an empty array, so tree walks over it find
        // nothing.
        sub.chapters = s["chapters"].isArray() ? s["chapters"] : Value::array();
        // Styles are keyed by StyleID, so a repeated StyleID keeps the later entry.
        for (const auto& st : s["styles"].items())
            sub.styles[st["StyleID"].intValue()] = {st["StyleID"].intValue(), st["Style1"].stringValue(),
                                                    st["Type"].stringValue(), st["Description"].stringValue()};
        for (const auto& q : s["questions"].items())
            sub.questions.push_back({q["AID"].intValue(), q["style"].intValue(), q["chapter"].intValue(),
                                     q["records"].intValue(), q["text"].stringValue()});
        // question() relies on this order for its binary search.
        std::sort(sub.questions.begin(), sub.questions.end(),
                  [](const QuestionInfo& a, const QuestionInfo& b) { return a.aid < b.aid; });
        sub.packages = s["packages"].isArray() ? s["packages"] : Value::array();
        d.subjects_[value] = std::move(sub);
    }
    // Users keep file order, and user() returns the first one with a matching name.
    for (const auto& u : (*m)["users"].items())
        d.users_.push_back({u["UserName"].stringValue(), u["Pwd"].stringValue(), u["ID"].intValue(), u["LoginCount"].intValue(),
                            u["details"]});
    for (const auto& a : (*m)["announcements"].items()) {
        Announcement an{{}, a["Title"].stringValue(), a["Text"].stringValue(), a["Time"].stringValue()};
        for (const auto& s : a["subjects"].items()) an.subjects.insert(s.stringValue());
        d.announcements_.push_back(std::move(an));
    }
    for (const auto& n : (*m)["notes"].items()) {
        Value item = Value::object();
        // Only the keys present in the source note are copied, so absent ones stay absent in the
        // answer.
        for (const char* k : {"UID", "UserName", "UserNoteContent", "NoteTime", "ID", "AllTestID", "Caption"})
            if (!n[k].isNone()) item.set(k, n[k]);
        // "repeat": the text that many times over, for a long note without a long source line.
        if (n["repeat"].intValue() > 1) {
            // For example, text "ab" with repeat 3 becomes "ababab". A repeat of 1 or less leaves
            // the text as written.
            std::string text;
            for (std::int64_t i = 0; i < n["repeat"].intValue(); ++i) text += n["UserNoteContent"].stringValue();
            item.set("UserNoteContent", text);
        }
        d.notes_.push_back({n["subject"].stringValue(), n["author"].stringValue(), n["AllTestID"].intValue(), item});
    }
    // A missing or non-object "records" becomes an empty object, so RecordBook::load finds no
    // seeds.
    d.records_ = (*m)["records"].isObject() ? (*m)["records"] : Value::object();
    return d;
}

const Value* DataSet::provinces(const std::string& series) const {
    auto it = provinces_.find(series);
    return it == provinces_.end() ? nullptr : &it->second;
}

const Subject* DataSet::subject(const std::string& value) const {
    auto it = subjects_.find(value);
    return it == subjects_.end() ? nullptr : &it->second;
}

// Linear scan in file order.
const User* DataSet::user(const std::string& name) const {
    for (const auto& u : users_)
        if (u.name == name) return &u;
    return nullptr;
}

// Depth-first and pre-order: a node is checked before its children, and the first match in that
// order wins.
const Value* DataSet::findChapter(const Value& tree, std::int64_t id) {
    for (const auto& node : tree.items()) {
        if (node["ID"].intValue() == id) return &node;
        if (const Value* found = findChapter(node["Childs"], id)) return found;
    }
    return nullptr;
}

// The node's own ID is included.
std::set<std::int64_t> DataSet::subtree(const Value& node) {
    std::set<std::int64_t> out;
    collect(node, out);
    return out;
}

// Keeps the subject's AID order. The pointers point into s.questions.
std::vector<const QuestionInfo*> DataSet::questionsUnder(const Subject& s, const std::set<std::int64_t>& chapters) {
    std::vector<const QuestionInfo*> out;
    for (const auto& q : s.questions)
        if (chapters.count(q.chapter)) out.push_back(&q);
    return out;
}

// With AIDs [3, 5, 9], aid 5 lands on 5 and is returned. Aid 6 lands on 9, which does not match,
// so the result is nullptr.
const QuestionInfo* DataSet::question(const Subject& s, std::int64_t aid) {
    auto it = std::lower_bound(s.questions.begin(), s.questions.end(), aid,
                               [](const QuestionInfo& q, std::int64_t id) { return q.aid < id; });
    return it != s.questions.end() && it->aid == aid ? &*it : nullptr;
}

Value DataSet::testPaper(const Subject& s, const std::vector<const QuestionInfo*>& questions, Value id, const std::string& name,
                         int testType, const std::vector<std::int64_t>& favourites, Order order) {
    // Each run pairs a style id with its questions and becomes at most one session.
    std::vector<std::pair<std::int64_t, std::vector<const QuestionInfo*>>> runs;
    if (order == Order::ByStyle) {
        // The map yields each style once, in ascending style id. Questions keep their input order
        // inside a style.
        std::map<std::int64_t, std::vector<const QuestionInfo*>> byStyle;
        for (const auto* q : questions) byStyle[q->style].push_back(q);
        runs.assign(byStyle.begin(), byStyle.end());
    } else {
        // A new run starts whenever the style changes. Styles 1, 1, 2, 1 give the runs (1: two),
        // (2: one) and (1: one), so style 1 appears twice.
        for (const auto* q : questions) {
            if (runs.empty() || runs.back().first != q->style) runs.emplace_back(q->style, std::vector<const QuestionInfo*>{});
            runs.back().second.push_back(q);
        }
    }
    Value sessions = Value::array();
    std::int64_t score = 0;
    for (const auto& [styleId, list] : runs) {
        auto st = s.styles.find(styleId);
        // Questions of an unknown style, or of a type not in kSessionKeys, are left out of the
        // sessions and of the total score.
        if (st == s.styles.end()) continue;
        const SessionKeys* keys = nullptr;
        for (const auto& k : kSessionKeys)
            if (st->second.type == k.type) keys = &k;
        if (!keys) continue;
        std::string ids;
        std::int64_t count = 0;
        // Count sums records rather than questions. Two questions with records 1 and 3 give a
        // count of 4.
        for (const auto* q : list) {
            if (!ids.empty()) ids += ",";
            ids += std::to_string(q->aid);
            count += q->records;
        }
        score += count;
        std::string kept;
        // A favourite is listed when its question's style has this session's type. Two sessions of
        // one type therefore both list it. Favourites not found in the subject are dropped.
        for (auto aid : favourites) {
            const QuestionInfo* q = question(s, aid);
            auto style = q ? s.styles.find(q->style) : s.styles.end();
            if (style == s.styles.end() || style->second.type != keys->type) continue;
            if (!kept.empty()) kept += ",";
            kept += std::to_string(aid);
        }
        sessions.push_back(Value::object({{"Type", keys->type},
                                          {"Style", st->second.name},
                                          {"StyleID", styleId},
                                          {"Description", st->second.description},
                                          {"Score", count},
                                          {"TestCount", count},
                                          {keys->ids, ids},
                                          {keys->favourites, kept}}));
    }
    // The paper's Score is the sum of the counts of the sessions actually emitted.
    return Value::object(
        {{"ID", std::move(id)}, {"Name", name}, {"Score", score}, {"TestType", testType}, {"Sessions", std::move(sessions)}});
}

}  // namespace refserver
