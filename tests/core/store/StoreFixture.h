/*
 * Builds small banks for the store tests with the bank maker's own code, and installs them where
 * BaseDAO expects the chosen subject's bank. The path runs from question, to seal, to row or
 * sealedRow, then through bankOf, which adds one version record from versionRow, then to
 * installBank, which calls bankmaker::writeBank. StoreTest::SetUp chooses the subject first,
 * because bankPath() derives the path from the stored subject. SetUp also hooks a SQL error
 * counter. TearDown restores the parameter limit and drops the counter, so neither carries into
 * the next test.
 */
#pragma once
// A test world for the question bank: a temporary home with the subject "quenlowcore" chosen,
// and small banks and patches written by the bank maker.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/session/QBHelper.h"
#include "core/store/BaseDAO.h"
#include "platform/os/Database.h"
#include "platform/os/RunLoop.h"
#include "platform/os/UserDefaults.h"
#include "platform/os/Value.h"
#include "platform/ui/Testing.h"
#include "qbank_config.h"
#include "tools/bankmaker/BankWriter.h"

namespace storetest {

namespace fs = std::filesystem;
using os::Value;

inline const std::string kKey = "Qk7#bank";  // a content key of eight bytes
inline const std::string kPrefix = "K3v7Q";  // the five characters in front of a Version 3 Time

// The sample folder comes from the build configuration macro QBANK_SAMPLEDATA_DIR.
inline fs::path sampleDir() { return QBANK_SAMPLEDATA_DIR; }

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& p, const std::string& bytes) {
    // Creates the parent folders first, so a file can be written into a folder that does not exist
    // yet.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A question object as banks store them.
inline Value question(std::int64_t aid, const std::string& title = "") {
    // An empty title argument gives "Question <aid>", so a question cannot be built with an empty
    // Title.
    return Value::object({{"AID", aid},
                          {"ID", aid},
                          {"Title", title.empty() ? "Question " + std::to_string(aid) : title},
                          {"Answer", "A"},
                          {"Items", Value::array({Value::object({{"Name", "A"}, {"Text", "yes"}})})}});
}

inline std::string seal(const std::string& text, const std::string& key = kKey) {
    // Enciphers with the bank maker's own routine, so test rows use the same format as real banks.
    return bankmaker::encipher(text, key).value();
}

inline bankmaker::QuestionRow row(std::int64_t aid, std::string content, std::optional<std::int64_t> pid = {}) {
    // The type is always "ATEST", the second field is "g" followed by the aid, the aid is repeated
    // in the fourth field, and the pid is none unless given.
    return {aid, "g" + std::to_string(aid), "ATEST", aid, pid, 0, std::move(content)};
}

// A row holding question(aid), enciphered under key.
inline bankmaker::QuestionRow sealedRow(std::int64_t aid, const std::string& key = kKey) {
    return row(aid, seal(question(aid).toJson(), key));
}

inline bankmaker::VersionRow versionRow(int version, const std::string& key, std::int64_t batch = 1) {
    // The version is stored as a double, and the Time comes from bankmaker::versionTime with the
    // key, the version and kPrefix.
    return {static_cast<double>(version), bankmaker::versionTime(key, version, kPrefix).value(), batch};
}

// One version record with batch 1, Version 3 and kKey unless given, plus a fixed ChapterList
// document and one chapter, so reads of those tables also find data.
inline bankmaker::Bank bankOf(std::vector<bankmaker::QuestionRow> rows, int version = 3, const std::string& key = kKey) {
    bankmaker::Bank bank;
    bank.versions = {versionRow(version, key)};
    bank.questions = std::move(rows);
    bank.otherContent = {{1, "Chapter", 1, "ChapterList", R"({"Body":[{"ID":1,"Name":"One","Total":2}],"Message":""})"}};
    bank.chapters = {{1, "One", "v1", "<p>one</p>"}};
    return bank;
}

inline std::vector<std::int64_t> aidsOf(const std::vector<Value>& list) {
    std::vector<std::int64_t> out;
    // Keeps the list's own order; callers sort when order does not matter.
    for (const auto& q : list) out.push_back(q["AID"].intValue());
    return out;
}

// Every row of a statement, each as its columns' texts.
inline std::vector<std::vector<std::optional<std::string>>> rowsOf(const fs::path& db, const std::string& sql) {
    std::vector<std::vector<std::optional<std::string>>> out;
    auto d = os::Database::open(db, os::Database::Mode::ReadOnly);
    // If the file cannot be opened or the statement fails, the function returns the rows collected
    // so far, which is none.
    if (!d) return out;
    auto rows = d->query(sql);
    if (!rows) return out;
    for (const auto& r : *rows) {
        std::vector<std::optional<std::string>> cols;
        for (size_t i = 0; i < r.columnCount(); ++i) cols.push_back(r.text(i));
        out.push_back(std::move(cols));
    }
    return out;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        choose("quenlowcore");
        // The lambda captures this, so TearDown replaces it with an empty function before the
        // fixture is destroyed.
        BaseDAO::setSqlErrorCounter([this] { ++sqlErrorCount_; });
    }
    void TearDown() override {
        // Sets the limit back to 0, so a test that lowered it with setParameterLimitForTesting
        // does not affect the next test.
        BaseDAO::setParameterLimitForTesting(0);
        BaseDAO::setSqlErrorCounter({});
    }

    static void choose(const std::string& value) {
        // The subject is stored under "saveAppName" as a record with Key and Value, the same shape
        // the subject tests use.
        os::UserDefaults::standardUserDefaults().setObject(Value::object({{"Key", "科目"}, {"Value", value}}), "saveAppName");
    }
    // Derived from the stored subject, so it needs choose() to have run.
    static fs::path bankPath() { return BaseDAO().getDBPath("").value(); }
    static fs::path workingCopyPath() { return BaseDAO::patchFiles().value().workingCopy; }
    static void installBank(const bankmaker::Bank& bank) {
        std::string error;
        // An ASSERT in a helper returns only from the helper, so the calling test carries on after
        // a failed write, with the message showing the writer's error.
        ASSERT_TRUE(bankmaker::writeBank(bankPath(), bank, &error)) << error;
    }
    static void installSampleBank(const std::string& value) {
        fs::create_directories(bankPath().parent_path());
        // Overwrites any bank already at the path, after creating its folder.
        fs::copy_file(sampleDir() / "banks" / (value + ".db"), bankPath(), fs::copy_options::overwrite_existing);
    }
    // Failed patch reads and statements counted so far (the session counts them on its delegate).
    int sqlErrors() {
        // Runs the main run loop's pending work first, so errors reported through it are counted.
        os::RunLoop::main().drain();
        return sqlErrorCount_;
    }

    ui::testing::Environment env;
    int sqlErrorCount_ = 0;
};

}  // namespace storetest
