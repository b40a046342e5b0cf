/*
 * Keeps per user and subject the favourite question ids, wrong answers (miss count and last miss
 * time) and whether each question was last answered right, all guarded by m_. load() seeds these
 * from DataSet::records() and stores a pointer to that DataSet, so the DataSet must outlive the
 * book. addFavourite and noteReplyLog record changes. get() maps a split request path to one
 * handler, or returns nothing when the path is not one of these record requests. Handlers copy
 * what they need under the lock and build answers: counts per second-level chapter, counts per
 * time or miss band, paged test papers through DataSet::testPaper, and rankings pooled across all
 * users.
 */
#include "tools/refserver/Records.h"

#include <algorithm>

#include "tools/refserver/Parse.h"

using os::Value;

namespace refserver {

namespace {

// Largest number of questions a ranking paper holds.
constexpr std::int64_t kRankLength = 100;
// Labels indexed by timeBand() minus one.
constexpr const char* kTimeBands[] = {"当天", "三天内", "一周内", "更久的"};
// Labels indexed by countBand() minus one.
constexpr const char* kCountBands[] = {"错三次或以上", "错两次", "错一次"};

RecordAnswer answer(Value body, std::string message = "") { return {std::move(body), std::move(message)}; }
// A refusal carries a null body and only a message.
RecordAnswer refuse(std::string message) { return {Value::null(), std::move(message)}; }
// Like refuse, but with 400 as the answer's third member.
RecordAnswer malformed(std::string message) { return {Value::null(), std::move(message), 400}; }

// The chapters from a first-level one down to id, or nothing.
bool pathTo(const Value& tree, std::int64_t id, std::vector<const Value*>& path) {
    // Depth-first: each node is pushed before searching below it and popped if the target is not
    // there. On success, path runs from a first-level chapter down to the target.
    for (const auto& node : tree.items()) {
        path.push_back(&node);
        if (node["ID"].intValue() == id || pathTo(node["Childs"], id, path)) return true;
        path.pop_back();
    }
    return false;
}

// A question's subject: the second-level chapter it is filed under (a first-level chapter
// without children stands for itself).
const Value* subjectOf(const Subject& s, std::int64_t chapter) {
    std::vector<const Value*> path;
    if (!pathTo(s.chapters, chapter, path)) return nullptr;
    // Path [A, A1, A1x] gives A1. A question filed directly on first-level chapter A has path [A]
    // and counts under A.
    return path.size() >= 2 ? path[1] : path[0];
}

// Counts per question subject, in chapter order: [{"Sbjid", "Subject1", "TestNum"}].
Value countsBySubject(const Subject& s, const std::vector<std::int64_t>& aids) {
    // Counts are keyed by node address within the subject's tree. Ids not in the subject, or filed
    // on chapters missing from the tree, are dropped. A repeated id counts twice.
    std::map<const Value*, std::int64_t> counts;
    for (auto aid : aids)
        if (const QuestionInfo* q = DataSet::question(s, aid))
            if (const Value* subject = subjectOf(s, q->chapter)) ++counts[subject];
    Value out = Value::array();
    auto add = [&](const Value& node) {
        auto it = counts.find(&node);
        if (it != counts.end())
            out.push_back(Value::object({{"Sbjid", node["ID"]}, {"Subject1", node["Name"]}, {"TestNum", it->second}}));
    };
    // Walks first-level chapters, each followed by its children, so the output follows chapter
    // order. Only chapters with a count appear.
    for (const auto& first : s.chapters.items()) {
        add(first);
        for (const auto& second : first["Childs"].items()) add(second);
    }
    return out;
}

// One page of questions as a test description with the user's favourites, or nothing past the
// end. Page and size are positive; their product may be beyond any list.
std::optional<Value> page(const Subject& s, const std::vector<const QuestionInfo*>& all, std::int64_t size, std::int64_t index,
                          const std::string& name, const std::vector<std::int64_t>& favourites) {
    auto total = static_cast<std::int64_t>(all.size());
    // Page count is total divided by size, rounded up. With 25 questions and size 10 there are 3
    // pages: index 3 gives items 20 to 24, and index 4 gives nothing. An empty list has no pages.
    if (index - 1 >= (total + size - 1) / size) return std::nullopt;
    auto first = all.begin() + (index - 1) * size;
    auto last = all.begin() + std::min(total, index * size);
    // The paper gets id 0 and test type 1.
    return DataSet::testPaper(s, {first, last}, 0, name, 1, favourites);
}

std::optional<std::pair<std::int64_t, std::int64_t>> pageArgs(const std::string& size, const std::string& index) {
    auto n = parseInt(size);
    auto i = parseInt(index);
    // Both values must be integers of at least 1.
    if (!n || !i || *n < 1 || *i < 1) return std::nullopt;
    return std::pair{*n, *i};
}

std::optional<std::time_t> parseTime(const std::string& text) {
    std::tm tm{};
    // strptime expects exactly "YYYY-MM-DD HH:MM:SS" and reads it as local time. A tm_isdst of -1
    // lets mktime work out daylight saving.
    if (!strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm)) return std::nullopt;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The questions ranked by a count, most first, then by id; at most kRankLength.
Value rank(const Subject& s, const std::map<std::int64_t, std::int64_t>& counts, const std::string& name,
           const std::vector<std::int64_t>& favourites) {
    std::vector<std::pair<std::int64_t, const QuestionInfo*>> ranked;
    for (const auto& [aid, n] : counts)
        if (const QuestionInfo* q = DataSet::question(s, aid)) ranked.emplace_back(n, q);
    // The counts map iterates in AID order, so the stable sort breaks ties by ascending AID. {5:
    // 2, 7: 3, 9: 2} ranks 7, 5, 9.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (ranked.size() > kRankLength) ranked.resize(kRankLength);
    std::vector<const QuestionInfo*> qs;
    for (const auto& r : ranked) qs.push_back(r.second);
    // Null when no counted id is a question of the subject. The callers turn this into their
    // no-ranking message.
    if (qs.empty()) return Value::null();
    // AsGiven keeps the ranking order, giving one session per run of one style.
    return DataSet::testPaper(s, qs, 0, name, 1, favourites, DataSet::Order::AsGiven);
}

}  // namespace

// Replaces every record with the seeds. A seed's last miss is DaysAgo whole days before now, and
// Misses is raised to at least 1. Seeded wrong questions are also marked as answered wrongly, so
// statistics counts them as attempted.
void RecordBook::load(const DataSet& data, std::time_t now) {
    std::lock_guard lock(m_);
    data_ = &data;
    favourites_.clear();
    wrong_.clear();
    answered_.clear();
    const Value& seeds = data.records();
    for (const auto& f : seeds["favourites"].items()) {
        auto& kept = favourites_[{f["user"].stringValue(), f["subject"].stringValue()}];
        for (const auto& id : f["AllTestID"].items()) kept.insert(id.intValue());
    }
    for (const auto& w : seeds["wrong"].items()) {
        Key key{w["user"].stringValue(), w["subject"].stringValue()};
        std::time_t last = now - static_cast<std::time_t>(w["DaysAgo"].intValue()) * 86400;
        for (const auto& id : w["AllTestID"].items()) {
            // A later seed for the same user, subject and id overwrites an earlier one.
            wrong_[key][id.intValue()] = {std::max<std::int64_t>(1, w["Misses"].intValue()), last};
            answered_[key][id.intValue()] = false;
        }
    }
}

// Keeps data_, so lookups still work with empty records.
void RecordBook::clear() {
    std::lock_guard lock(m_);
    favourites_.clear();
    wrong_.clear();
    answered_.clear();
}

std::optional<RecordAnswer> RecordBook::get(const std::vector<std::string>& s, const std::optional<std::string>& user) {
    // True when the path has exactly `size` segments and begins with `head`.
    auto is = [&](std::initializer_list<const char*> head, size_t size) {
        if (s.size() != size || s.size() < head.size()) return false;
        return std::equal(head.begin(), head.end(), s.begin(), [](const char* a, const std::string& b) { return b == a; });
    };
    bool favour = is({"favour", "FavourInfo"}, 3) || is({"favour", "gettest"}, 7) || is({"favour", "CancelToFavIDs"}, 4) ||
                  is({"favour", "GetFavourRank"}, 3);
    // Any exam/errortest path of four or more segments is a wrong-answer request. Its subject sits
    // in s[3], while the other requests carry it in s[2].
    bool wrong = (s.size() >= 4 && s[0] == "exam" && s[1] == "errortest") || is({"exam", "GetErrorTestRank"}, 3);
    bool stats = is({"sys", "Statistics"}, 3);
    if (!favour && !wrong && !stats) return std::nullopt;

    const std::string& value = favour || stats ? s[2] : (s[1] == "errortest" ? s[3] : s[2]);
    const Subject* subject = data_ ? data_->subject(value) : nullptr;
    // The rankings are everybody's and need no session; the questions carry the asker's favourites.
    const auto own = user && subject ? favourites(*user, value) : std::vector<std::int64_t>{};
    // Rankings are answered before the sign-in check.
    if (s[1] == "GetFavourRank") return subject ? favouriteRank(*subject, own) : refuse("没有该科目");
    if (s[1] == "GetErrorTestRank") return subject ? wrongRank(*subject, own) : refuse("没有该科目");
    if (!user) return refuse("请先登录");
    // Removals go by the subject string and do not require the subject to exist in the data.
    if (s[1] == "CancelToFavIDs") return removeFavourites(*user, value, s[3]);
    if (wrong && s[2] == "RemoveToAllTestIDs" && s.size() == 5) return removeWrong(*user, value, s[4]);
    if (!subject) return refuse("没有该科目");
    if (s[1] == "FavourInfo") return favourInfo(*user, *subject);
    // Segments 3, 4 and 5 are the chapter id, the page size and the page index.
    if (s[1] == "gettest") return favouritePage(*user, *subject, s[3], s[4], s[5]);
    if (stats) return statistics(*user, *subject);
    if (s.size() == 4 && s[2] == "subjectinfolist") return wrongBySubject(*user, *subject);
    if (s.size() == 4 && s[2] == "GetListToTime") return wrongBands(*user, *subject, true);
    if (s.size() == 4 && s[2] == "GetListToErrorCount") return wrongBands(*user, *subject, false);
    // Segments 4, 5 and 6 are the page size, the page index and the category code.
    if (s.size() == 7 && (s[2] == "TestToSbjIds" || s[2] == "TestToTime" || s[2] == "TestToErrorCount"))
        return wrongPage(*user, *subject, s[2], s[4], s[5], s[6]);
    // Other exam/errortest paths are left unanswered here.
    return std::nullopt;
}

RecordAnswer RecordBook::addFavourite(const std::optional<std::string>& user, const Value& b) {
    if (!user) return refuse("请先登录");
    // The id may be a number or numeric text. Only the subject is checked against the data.
    auto id = intOf(b["AllTestID"]);
    std::string subject = b["AppEName"].stringValue();
    if (!id || !data_ || !data_->subject(subject)) return refuse("收藏失败：试题或科目不正确");
    std::lock_guard lock(m_);
    favourites_[{*user, subject}].insert(*id);
    return answer(false, "收藏成功");
}

// Calls without a user are ignored. Without a readable ReplyDate, the current time is used.
void RecordBook::noteReplyLog(const std::string& subject, const std::string& user, const Value& log) {
    if (user.empty()) return;
    std::time_t when = parseTime(log["ReplyDate"].stringValue()).value_or(std::time(nullptr));
    std::lock_guard lock(m_);
    Key key{user, subject};
    for (const auto& item : log["ReplyLogArr"].items()) {
        auto aid = intOf(item["AllTestID"]);
        if (!aid) continue;
        // Only the exact text "True" counts as right.
        bool right = item["IsRight"].stringValue() == "True";
        // The latest reply sets the answered flag. A right answer does not remove an earlier wrong
        // record.
        answered_[key][*aid] = right;
        if (right) continue;
        Wrong& w = wrong_[key][*aid];
        ++w.misses;
        // max keeps the newest miss time, even when logs arrive out of order.
        w.last = std::max(w.last, when);
    }
}

// Returns a copy taken under the lock, in ascending id order.
std::vector<std::int64_t> RecordBook::favourites(const std::string& user, const std::string& subject) const {
    std::lock_guard lock(m_);
    auto it = favourites_.find({user, subject});
    if (it == favourites_.end()) return {};
    return {it->second.begin(), it->second.end()};
}

RecordAnswer RecordBook::favourInfo(const std::string& user, const Subject& s) {
    auto ids = favourites(user, s.value());
    Value counts = countsBySubject(s, ids);
    return answer(counts, counts.empty() ? "暂无收藏" : "");
}

// Keeps the favourites whose second-level chapter ID equals sbjid, then pages them. The full
// favourite list is passed on so that the stars still show.
RecordAnswer RecordBook::favouritePage(const std::string& user, const Subject& s, const std::string& sbjid,
                                       const std::string& size, const std::string& index) {
    auto args = pageArgs(size, index);
    auto chapter = parseInt(sbjid);
    if (!args || !chapter) return malformed("科目编号或页码不正确");
    std::vector<const QuestionInfo*> qs;
    const auto kept = favourites(user, s.value());
    for (auto aid : kept)
        if (const QuestionInfo* q = DataSet::question(s, aid))
            if (const Value* subject = subjectOf(s, q->chapter); subject && (*subject)["ID"].intValue() == *chapter)
                qs.push_back(q);
    auto paper = page(s, qs, args->first, args->second, "我的收藏", kept);
    return paper ? answer(*paper) : refuse("没有更多试题");
}

// Takes the listed ids out of one user's records of a subject: "Body" true when one went.
template <class Records>
RecordAnswer removeOwn(std::mutex& m, Records& all, const std::pair<std::string, std::string>& key, const std::string& ids,
                       const char* done, const char* none) {
    // The whole list must parse: "3, 5" gives 3 and 5, while "3,x" or an empty string is rejected
    // as malformed.
    auto list = parseIdList(ids);
    if (!list) return malformed("试题编号不正确");
    std::lock_guard lock(m);
    auto it = all.find(key);
    bool removed = false;
    if (it != all.end())
        for (auto id : *list) removed = it->second.erase(id) > 0 || removed;
    return answer(removed, removed ? done : none);
}

RecordAnswer RecordBook::removeFavourites(const std::string& user, const std::string& subject, const std::string& ids) {
    return removeOwn(m_, favourites_, {user, subject}, ids, "取消收藏成功", "没有可取消的收藏");
}

// Each id's count is the number of users who keep it as a favourite in this subject.
RecordAnswer RecordBook::favouriteRank(const Subject& s, const std::vector<std::int64_t>& own) {
    std::map<std::int64_t, std::int64_t> counts;
    {
        std::lock_guard lock(m_);
        for (const auto& [key, ids] : favourites_)
            if (key.second == s.value())
                for (auto id : ids) ++counts[id];
    }
    Value paper = rank(s, counts, "收藏排行", own);
    return answer(paper, paper.isNull() ? "暂无排行" : "");
}

RecordAnswer RecordBook::wrongBySubject(const std::string& user, const Subject& s) {
    std::vector<std::int64_t> ids;
    {
        std::lock_guard lock(m_);
        // Only the ids are needed. Questions no longer in the subject drop out in countsBySubject.
        for (const auto& [aid, w] : wrong_[{user, s.value()}]) ids.push_back(aid);
    }
    Value counts = countsBySubject(s, ids);
    return answer(counts, counts.empty() ? "暂无错题" : "");
}

// Measures wall-clock days since the last miss: under 1 day is band 1, under 3 is band 2, under 7
// is band 3, otherwise band 4. 2.5 days gives band 2.
int RecordBook::timeBand(std::time_t last) const {
    double days = std::difftime(std::time(nullptr), last) / 86400;
    return days < 1 ? 1 : days < 3 ? 2 : days < 7 ? 3 : 4;
}

namespace {
// Three or more misses is band 1, two is band 2, and anything else is band 3.
int countBand(std::int64_t misses) { return misses >= 3 ? 1 : misses == 2 ? 2 : 3; }
}  // namespace

// Every band is listed, even at zero. Ids no longer in the subject are skipped.
RecordAnswer RecordBook::wrongBands(const std::string& user, const Subject& s, bool byTime) {
    std::int64_t counts[4] = {};
    {
        std::lock_guard lock(m_);
        for (const auto& [aid, w] : wrong_[{user, s.value()}])
            if (DataSet::question(s, aid)) ++counts[(byTime ? timeBand(w.last) : countBand(w.misses)) - 1];
    }
    Value out = Value::array();
    if (byTime)
        for (int i = 0; i < 4; ++i) out.push_back(Value::object({{"Key", kTimeBands[i]}, {"Value", counts[i]}}));
    else
        for (int i = 0; i < 3; ++i) out.push_back(Value::object({{"Key", kCountBands[i]}, {"Value", counts[i]}}));
    return answer(out);
}

RecordAnswer RecordBook::wrongPage(const std::string& user, const Subject& s, const std::string& order, const std::string& size,
                                   const std::string& index, const std::string& value) {
    auto args = pageArgs(size, index);
    // The code is a second-level chapter ID for TestToSbjIds, and a band number for the other two
    // orders.
    auto code = parseInt(value);
    if (!args || !code) return malformed("类别或页码不正确");
    std::vector<const QuestionInfo*> qs;
    {
        std::lock_guard lock(m_);
        for (const auto& [aid, w] : wrong_[{user, s.value()}]) {
            const QuestionInfo* q = DataSet::question(s, aid);
            if (!q) continue;
            bool in = false;
            if (order == "TestToSbjIds") {
                const Value* subject = subjectOf(s, q->chapter);
                in = subject && (*subject)["ID"].intValue() == *code;
            } else {
                in = (order == "TestToTime" ? timeBand(w.last) : countBand(w.misses)) == *code;
            }
            if (in) qs.push_back(q);
        }
    }
    // Called after the lock is released, because favourites() locks m_ again and a std::mutex
    // cannot be taken twice by one thread.
    auto paper = page(s, qs, args->first, args->second, "错题重做", favourites(user, s.value()));
    return paper ? answer(*paper) : refuse("没有更多试题");
}

RecordAnswer RecordBook::removeWrong(const std::string& user, const std::string& subject, const std::string& ids) {
    return removeOwn(m_, wrong_, {user, subject}, ids, "移除成功", "没有可移除的错题");
}

// Each id's count is its misses summed over all users of this subject.
RecordAnswer RecordBook::wrongRank(const Subject& s, const std::vector<std::int64_t>& own) {
    std::map<std::int64_t, std::int64_t> counts;
    {
        std::lock_guard lock(m_);
        for (const auto& [key, list] : wrong_)
            if (key.second == s.value())
                for (const auto& [aid, w] : list) counts[aid] += w.misses;
    }
    Value paper = rank(s, counts, "错题排行", own);
    return answer(paper, paper.isNull() ? "暂无排行" : "");
}

RecordAnswer RecordBook::statistics(const std::string& user, const Subject& s) {
    std::map<std::int64_t, bool> done;
    {
        std::lock_guard lock(m_);
        // A copy is taken so the chapter walk below runs without holding m_.
        done = answered_[{user, s.value()}];
    }
    Value out = Value::array();
    for (const auto& first : s.chapters.items()) {
        std::int64_t total = 0, past = 0, right = 0;
        // For each first-level chapter: total counts its questions, past counts those answered,
        // and right counts those last answered right. Three questions, two answered and one of
        // them right, give 3, 2 and 1.
        for (const auto* q : DataSet::questionsUnder(s, DataSet::subtree(first))) {
            ++total;
            auto it = done.find(q->aid);
            if (it == done.end()) continue;
            ++past;
            // The bool adds 1 for a right answer and 0 otherwise.
            right += it->second;
        }
        out.push_back(Value::object({{"Name", first["Name"]}, {"PastNum", past}, {"RightNum", right}, {"TestNum", total}}));
    }
    return answer(out, out.empty() ? "暂无统计" : "");
}

}  // namespace refserver
