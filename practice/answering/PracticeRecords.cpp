/*
 * Keeps learning records in property-list files: a record is built from a run's questions and
 * replies, filed into a per-subject list that holds up to five records, written as the single last
 * record used to resume, and chapter results are filed with one entry per user, ID and EName.
 * Every writer reads the list with readList, rebuilds it with the new entry first, and writes the
 * whole file again through writeText. A file that cannot be read is renamed aside and treated as
 * empty, so the next write starts a fresh list. Per-user files are named by the MD5 hex of the
 * user name.
 */
#include "practice/answering/PracticeRecords.h"

#include <system_error>

#include "platform/os/AtomicFile.h"
#include "platform/os/Crypto.h"
#include "platform/os/LocalTime.h"
#include "platform/os/Log.h"
#include "platform/os/PropertyList.h"

namespace fs = std::filesystem;
using os::Value;

namespace learning {

namespace {

// The most records one subject's LearningRecordArr keeps, the new record included.
constexpr size_t kRecordsPerSubject = 5;

// Directory creation errors are ignored here; the write itself decides. A missing text (a failed
// serialisation) or a failed atomic write logs a warning and returns false.
bool writeText(const fs::path& file, const std::optional<std::string>& bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (!bytes || !os::writeFileAtomically(file, *bytes)) {
        os::log::warning("could not write " + file.filename().string() + " in " + file.parent_path().filename().string());
        return false;
    }
    return true;
}

bool writeList(const fs::path& file, const Value& list) { return writeText(file, os::PropertyList::serialize(list)); }

}  // namespace

std::string timeText(const char* format) { return os::localTimeText(format); }

// A question that is null or has no ID or reply gets an empty string in its place, so TestsRecord
// always has one entry per question, in run order.
Value makeLearningRecord(const RecordInput& in, const std::string& saveTime) {
    // Made after every answer, for every question of the run: each entry is built in place.
    Value::Array tests;
    tests.reserve(in.questions.size());
    for (const auto& q : in.questions) {
        Value::Object entry;
        entry.emplace_hint(entry.end(), "AllTestID", q && q->AllTestID ? *q->AllTestID : std::string());
        entry.emplace_hint(entry.end(), "Reply", q && q->reply ? *q->reply : std::string());
        tests.emplace_back(std::move(entry));
    }
    Value reply = Value::object({{"ExamingMode", code(in.mode)}});
    if (in.chapterName) reply.set("ChapterName", *in.chapterName);
    reply.set("SaveTime", saveTime);
    reply.set("TestsRecord", Value(std::move(tests)));
    // With no current question CurrentID is empty. The same empty value takes part in the
    // duplicate match in saveToLearningRecordList.
    reply.set("CurrentID", in.current ? in.current->AllTestID.value_or("") : "");
    Value record = Value::object();
    record.set("ReplyRecord", std::move(reply));
    // TestsJSON is stored as JSON text, not as a nested value, and only when the input has one.
    if (!in.testsJSON.isNone()) record.set("TestsJSON", in.testsJSON.toJson());
    return record;
}

fs::path userFile(const fs::path& folder, const std::string& userName) { return folder / os::Crypto::md5Hex(userName); }

// A missing file gives an empty list. So does a file whose contents are not an array, after it is
// renamed with a ".unreadable-" and local-time suffix; if even the rename fails, the file stays
// and the warning says so.
Value readList(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return Value::array();
    auto list = os::PropertyList::read(file);
    if (list && list->isArray()) return *list;
    fs::path aside = file;
    aside += ".unreadable-" + os::localTimeText("%Y%m%d-%H%M%S");
    fs::rename(file, aside, ec);
    os::log::warning("the record list " + file.filename().string() + " could not be read" +
                     (ec ? " nor set aside" : "; it was renamed " + aside.filename().string()));
    return Value::array();
}

// The subject's entry is the first with a string SoftEName equal to subject. Its new
// LearningRecordArr starts with the record, skips the first old record with the same ChapterName
// and CurrentID, and keeps older ones in order up to five in all. Example: five old records and no
// match keep the first four old ones, and the fifth is dropped.
bool saveToLearningRecordList(const fs::path& file, const std::string& subject, const Value& record) {
    Value list = readList(file);
    const Value& replyRecord = record["ReplyRecord"];
    Value records = Value::array({record});
    size_t found = list.size();
    for (size_t i = 0; i < list.size(); ++i)
        if (list.at(i)["SoftEName"].isString() && list.at(i)["SoftEName"].str() == subject) {
            found = i;
            break;
        }
    if (found < list.size()) {
        bool removed = false;
        for (const auto& old : list.at(found)["LearningRecordArr"].items()) {
            const Value& r = old["ReplyRecord"];
            // The first record of the same title at the same question gives way to the new one.
            if (!removed && r["ChapterName"] == replyRecord["ChapterName"] && r["CurrentID"] == replyRecord["CurrentID"]) {
                removed = true;
                continue;
            }
            if (records.size() < kRecordsPerSubject) records.push_back(old);
        }
        Value rest = Value::array();
        for (size_t i = 0; i < list.size(); ++i)
            if (i != found) rest.push_back(list.at(i));
        list = rest;
    }
    // The subject's entry always moves to the front, and the other subjects follow in their old
    // order.
    Value out = Value::array({Value::object({{"SoftEName", subject}, {"LearningRecordArr", records}})});
    for (const auto& entry : list.items()) out.push_back(entry);
    return writeList(file, out);
}

// The file is overwritten with a one-entry list, so only the last record of the last subject
// remains.
bool writeLastLearningRecord(const fs::path& file, const std::string& subject, Value record, StudyFunction currentModule,
                             const std::string& appSchemeName) {
    // Written after every answer: the record moves in rather than being copied twice.
    Value entry = Value::object(
        {{"SoftEName", subject}, {"CurrentModule", code(currentModule)}, {"AppSchemeName", appSchemeName}});
    entry.set("LearningRecordArr", std::move(record));
    Value list = Value::array();
    list.push_back(std::move(entry));
    return writeList(file, list);
}

// The keys below run in alphabetical order at every level. A new key has to go in its place in
// that order here, and also be added in makeLearningRecord, or the two roads would write different
// text.
bool writeLastLearningRecord(const fs::path& file, const std::string& subject, const RecordInput& in,
                             const std::string& saveTime, StudyFunction currentModule, const std::string& appSchemeName) {
    // The keys in the order a Value's dictionary keeps them, so the text is the one the record
    // made by makeLearningRecord gives.
    using Xml = os::PropertyList::XmlWriter;
    Xml w;
    w.beginArray();
    w.beginDict();
    w.key("AppSchemeName");
    w.text(appSchemeName);
    w.key("CurrentModule");
    w.integer(code(currentModule));
    w.key("LearningRecordArr");
    w.beginDict();
    w.key("ReplyRecord");
    w.beginDict();
    if (in.chapterName) {
        w.key("ChapterName");
        w.text(*in.chapterName);
    }
    w.key("CurrentID");
    w.text(in.current && in.current->AllTestID ? *in.current->AllTestID : std::string());
    w.key("ExamingMode");
    w.integer(code(in.mode));
    w.key("SaveTime");
    w.text(saveTime);
    w.key("TestsRecord");
    w.beginArray();
    for (const auto& q : in.questions) {
        w.beginDict();
        w.key("AllTestID");
        w.text(q && q->AllTestID ? *q->AllTestID : std::string());
        w.key("Reply");
        w.text(q && q->reply ? *q->reply : std::string());
        w.endDict();
    }
    w.endArray();
    w.endDict();
    if (!in.testsJSON.isNone()) {
        w.key("TestsJSON");
        w.text(in.testsJSON.toJson());
    }
    w.endDict();
    w.key("SoftEName");
    w.text(subject);
    w.endDict();
    w.endArray();
    // A text only libplist writes (control characters) takes the Value's road.
    if (w.status() != Xml::Status::Written)
        return writeLastLearningRecord(file, subject, makeLearningRecord(in, saveTime), currentModule, appSchemeName);
    return writeText(file, w.finish());
}

// Returns false, writing nothing, when the record lacks UserName or ID. Otherwise the first old
// entry with the same UserName, ID (compared as strings, so 7 and "7" match) and EName is dropped,
// and the record goes first.
bool fileChapterResult(const fs::path& file, const Value& record) {
    if (!record.contains("UserName")) return false;
    Value list = readList(file);
    Value kept = Value::array();
    bool removed = false;
    for (const auto& old : list.items()) {
        if (!removed && old["UserName"] == record["UserName"] && old["ID"].stringValue() == record["ID"].stringValue() &&
            old["EName"] == record["EName"]) {
            removed = true;
            continue;
        }
        kept.push_back(old);
    }
    if (!record.contains("ID")) return false;
    Value out = Value::array({record});
    for (const auto& r : kept.items()) out.push_back(r);
    return writeList(file, out);
}

}  // namespace learning
