#pragma once
// What the reference server answers from: the "server.json" of a sample data folder, read once.
// Everything here is read-only after loading, so handlers on many threads may share it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/Value.h"

namespace refserver {

struct Style {
    std::int64_t id = 0;
    std::string name;
    std::string type;  // question type code of its sessions
    std::string description;
};

struct QuestionInfo {
    std::int64_t aid = 0;
    std::int64_t style = 0;
    std::int64_t chapter = 0;
    std::int64_t records = 1;  // questions the app builds from it
    std::string text;          // what the search looks in
};

struct Subject {
    os::Value product;  // {"Key", "Value", "Count"}
    os::Value appInfo;
    os::Value chapters;  // the bank's chapter tree, latest batch
    std::map<std::int64_t, Style> styles;
    std::vector<QuestionInfo> questions;  // latest batch, by AID
    os::Value packages;
    std::string value() const { return product["Value"].stringValue(); }
};

struct User {
    std::string name;
    std::string password;
    std::int64_t id = 0;
    std::int64_t loginCount = 0;  // sign-ins before this server started
    os::Value details;
};

struct Announcement {
    std::set<std::string> subjects;
    std::string title, text, time;
};

// A note on a question: the item as the notes requests answer it ("UID", "UserName",
// "UserNoteContent", "NoteTime", "ID", "AllTestID", "Caption"), filed by subject and author. A
// source note's "repeat" makes its text that many copies of the text written.
struct Note {
    std::string subject;
    std::string user;
    std::int64_t aid = 0;
    os::Value item;
};

class DataSet {
public:
    // Nothing (with error) when the folder has no readable "server.json".
    static std::optional<DataSet> load(const std::filesystem::path& dataDir, std::string* error = nullptr);

    const std::filesystem::path& dir() const { return dir_; }
    const os::Value& series() const { return series_; }
    const os::Value* provinces(const std::string& series) const;
    const Subject* subject(const std::string& value) const;
    const std::map<std::string, Subject>& subjects() const { return subjects_; }
    const User* user(const std::string& name) const;
    const std::vector<User>& users() const { return users_; }
    const std::vector<Announcement>& announcements() const { return announcements_; }
    const std::vector<Note>& notes() const { return notes_; }
    // The seeded study records: {"favourites": [{"user", "subject", "AllTestID": [ids]}], "wrong":
    // [{"user", "subject", "AllTestID": [ids], "Misses", "DaysAgo"}]}.
    const os::Value& records() const { return records_; }

    // The node of a chapter id anywhere in the tree, or nullptr.
    static const os::Value* findChapter(const os::Value& tree, std::int64_t id);
    // The chapter ids at and below a node.
    static std::set<std::int64_t> subtree(const os::Value& node);

    // The questions of a subject filed at or below any of the chapters, in AID order.
    static std::vector<const QuestionInfo*> questionsUnder(const Subject& s, const std::set<std::int64_t>& chapters);
    // The question of an AllTestID in a subject's latest batch, or nullptr.
    static const QuestionInfo* question(const Subject& s, std::int64_t aid);

    enum class Order {
        ByStyle,  // one session per style, in style order
        AsGiven,  // one session per run of questions of one style, so the questions keep their order
    };
    // A test description whose sessions name the questions' ids. Each session also lists, under the
    // favourite key of its type ("ATest", ...), the favourites of the asking user (the AllTestIDs
    // kept in the subject; none when nobody is signed in) whose questions are of that type, joined
    // by commas, so that a question kept as a favourite opens with its star.
    static os::Value testPaper(const Subject& s, const std::vector<const QuestionInfo*>& questions, os::Value id,
                               const std::string& name, int testType, const std::vector<std::int64_t>& favourites,
                               Order order = Order::ByStyle);

private:
    std::filesystem::path dir_;
    os::Value series_;
    std::map<std::string, os::Value> provinces_;
    std::map<std::string, Subject> subjects_;
    std::vector<User> users_;
    std::vector<Announcement> announcements_;
    std::vector<Note> notes_;
    os::Value records_;
};

}  // namespace refserver
