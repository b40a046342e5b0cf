#pragma once
// Question banks made for a test or a benchmark run: singles with options ("ATEST"), multiple
// choice ("XTEST"), free text ("JDTEST") and groups sharing a stem ("A3TEST", three
// sub-questions each), written through the bank maker as the app reads them; and the test
// description, resume points and files that name their questions.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/Crypto.h"
#include "platform/os/PropertyList.h"
#include "platform/os/Value.h"
#include "tools/bankmaker/BankWriter.h"

namespace generated {

struct Question {
    std::int64_t aid = 0;
    std::string type;  // "ATEST", "XTEST", "JDTEST" or "A3TEST"
    // The answers of its records (three for a group, one otherwise).
    std::vector<std::string> answers() const {
        if (type == "A3TEST") return {"A", "B", "C"};
        if (type == "XTEST") return {"AC"};
        if (type == "JDTEST") return {"参考答案"};
        return {"B"};
    }
};

inline os::Value options() {
    os::Value items = os::Value::array();
    for (const char* n : {"A", "B", "C", "D"})
        items.push_back(os::Value::object({{"Name", n}, {"Text", std::string("选项") + n + " of the question text"}}));
    return items;
}

inline os::Value objectOf(const Question& q) {
    std::string title = "第" + std::to_string(q.aid) + "题 Which of the following is right?";
    if (q.type == "A3TEST") {
        os::Value subs = os::Value::array();
        auto answers = q.answers();
        for (size_t i = 0; i < answers.size(); ++i)
            subs.push_back(os::Value::object({{"A3TestID", q.aid},
                                              {"ID", q.aid * 10 + static_cast<std::int64_t>(i)},
                                              {"Title", title + " (" + std::to_string(i + 1) + ")"},
                                              {"Answer", answers[i]},
                                              {"Explain", "解析"},
                                              {"Items", options()}}));
        return os::Value::object({{"AID", q.aid}, {"FrontTitle", "阅读下面的短文，回答问题。"}, {"Items", subs}});
    }
    os::Value o = os::Value::object(
        {{"AID", q.aid}, {"ID", q.aid}, {"Title", title}, {"Answer", q.answers()[0]}, {"Explain", "解析"}});
    if (q.type != "JDTEST") o.set("Items", options());
    return o;
}

inline const std::string& contentKey() {
    static const std::string key = "Gq7%bank";
    return key;
}

// Writes the bank; false when it cannot.
inline bool writeBank(const std::filesystem::path& path, const std::vector<Question>& questions) {
    bankmaker::Bank bank;
    bank.versions.push_back({2.0, bankmaker::versionTime(contentKey(), 2, "").value_or(""), 1});
    for (const auto& q : questions)
        bank.questions.push_back({q.aid, "g" + std::to_string(q.aid), q.type, q.aid, std::nullopt, 0,
                                  bankmaker::encipher(objectOf(q).toJson(), contentKey()).value_or("")});
    bank.chapters.push_back({1, "第一章", "", ""});
    std::filesystem::create_directories(path.parent_path());
    return bankmaker::writeBank(path, bank);
}

// A test description naming the questions, one session per run of the same type, in order.
inline os::Value paperOf(const std::vector<Question>& questions) {
    static const std::pair<const char*, const char*> kIdKeys[] = {
        {"ATEST", "ATestid"}, {"XTEST", "XTestid"}, {"JDTEST", "JDTestid"}, {"A3TEST", "A3Testid"}};
    os::Value sessions = os::Value::array();
    for (size_t i = 0; i < questions.size();) {
        size_t j = i;
        std::string ids;
        while (j < questions.size() && questions[j].type == questions[i].type) {
            ids += (ids.empty() ? "" : ",") + std::to_string(questions[j].aid);
            ++j;
        }
        const char* key = "ATestid";
        for (const auto& [type, k] : kIdKeys)
            if (questions[i].type == type) key = k;
        sessions.push_back(os::Value::object(
            {{"Type", questions[i].type}, {"Style", questions[i].type}, {"StyleID", static_cast<int>(i)}, {key, ids}}));
        i = j;
    }
    return os::Value::object({{"ID", 7}, {"Name", "生成的练习"}, {"TestType", 1}, {"Sessions", sessions}});
}

// One saved reply per record of the questions, in order: {"AllTestID", "Reply"}.
inline os::Value testsRecord(const std::vector<Question>& questions, const std::vector<std::string>& replies) {
    os::Value out = os::Value::array();
    size_t r = 0;
    for (const auto& q : questions)
        for (size_t i = 0; i < q.answers().size(); ++i, ++r)
            out.push_back(os::Value::object(
                {{"AllTestID", std::to_string(q.aid)}, {"Reply", r < replies.size() ? replies[r] : std::string()}}));
    return out;
}

// The resume point the answering screen writes (element 0 of the file).
inline os::Value resumePoint(const std::string& subject, int module, const os::Value& paper, const os::Value& testsRecord,
                             const std::string& currentID, int mode = 0) {
    os::Value reply = os::Value::object({{"Body", paper}, {"Message", ""}});
    os::Value replyRecord = os::Value::object({{"ExamingMode", mode},
                                               {"ChapterName", "生成的练习"},
                                               {"SaveTime", "2014-03-05 10:00:00"},
                                               {"TestsRecord", testsRecord},
                                               {"CurrentID", currentID}});
    return os::Value::object(
        {{"SoftEName", subject},
         {"LearningRecordArr", os::Value::object({{"ReplyRecord", replyRecord}, {"TestsJSON", reply.toJson()}})},
         {"CurrentModule", module},
         {"AppSchemeName", "qbank"}});
}

// Writes point as the user's resume file under folder ("<documents>/la").
inline bool writeResumeFile(const std::filesystem::path& folder, const std::string& userName, const os::Value& point) {
    std::filesystem::create_directories(folder);
    return os::PropertyList::write(os::Value::array({point}), folder / os::Crypto::md5Hex(userName));
}

}  // namespace generated
