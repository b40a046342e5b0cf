/*
 * Tests os::Database, a wrapper over an SQLite file. It is opened with a Mode of ReadOnly,
 * ReadWrite or Create, and query, execute, each, eachTaking and eachInPlace bind positional
 * parameters. On failure their result is empty and lastError holds the reason. Rows are read by
 * column index or by case-insensitive name, with values as text and SQL NULL as an empty optional.
 * Before each test the fixture builds a fresh file in a temporary folder, holding a Test table
 * with two rows. count reopens that file read-only, so it sees only committed data.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/os/Paths.h"
#include "platform/os/Database.h"

namespace fs = std::filesystem;
using os::Database;
using Mode = os::Database::Mode;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    // Runs before every test, so each test starts with exactly two rows: AID 1 with a NULL PID,
    // and AID 2 with PID 7.
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        path = dir / "bank.db";
        auto db = Database::open(path, Mode::Create);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute("CREATE TABLE Test (AID integer, GUID text, PID integer, TestContent text)"));
        ASSERT_TRUE(db->execute("INSERT INTO Test VALUES (?, ?, ?, ?)", {1, "g1", nullptr, "first"}));
        ASSERT_TRUE(db->execute("INSERT INTO Test VALUES (?, ?, ?, ?)", {2, "g2", 7, "second"}));
    }
    // Uses its own read-only connection, so rows still inside an open transaction on the test's
    // connection are not counted.
    int count() {
        auto db = Database::open(path, Mode::ReadOnly);
        return static_cast<int>(db->query("SELECT count(*) FROM Test")->front().integer(size_t{0}));
    }

    // tmp must be declared before dir, because dir is initialised from tmp.path() and members
    // initialise in declaration order.
    os::TempDir tmp{"qbank-db-"};
    fs::path dir = tmp.path();
    fs::path path;
};

TEST_F(DatabaseTest, OpeningNeverMakesAFileExceptOnRequest) {
    auto missing = dir / "missing.db";
    std::string err;
    // ReadOnly and ReadWrite must both fail on a missing file and leave no file behind; only
    // Create makes one.
    EXPECT_FALSE(Database::open(missing, Mode::ReadOnly, &err));
    EXPECT_NE(err.find("missing.db"), std::string::npos);
    EXPECT_FALSE(Database::open(missing, Mode::ReadWrite));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(Database::open(dir, Mode::ReadOnly));  // a folder
    EXPECT_TRUE(Database::open(missing, Mode::Create));
    EXPECT_TRUE(fs::exists(missing));
}

TEST_F(DatabaseTest, FileThatIsNotSqliteFailsClearly) {
    auto junk = dir / "junk.db";
    // The file is neither empty nor a database. Every mode, Create included, must fail with that
    // message rather than replace the file.
    std::ofstream(junk) << "PK\x03\x04 this is a zip file, or pretends to be, and certainly not a database";
    for (Mode m : {Mode::ReadOnly, Mode::ReadWrite, Mode::Create}) {
        std::string err;
        EXPECT_FALSE(Database::open(junk, m, &err));
        EXPECT_NE(err.find("not a database"), std::string::npos) << err;
    }
}

TEST_F(DatabaseTest, ReadOnlyRefusesWrites) {
    auto db = Database::open(path, Mode::ReadOnly);
    ASSERT_TRUE(db);
    // The refusal shows as an empty result plus a lastError message, and count confirms that no
    // row was deleted.
    EXPECT_FALSE(db->execute("DELETE FROM Test"));
    EXPECT_FALSE(db->lastError().empty());
    EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseTest, ColumnsByNameAnyCaseAsTextNullAsNothing) {
    auto db = Database::open(path, Mode::ReadOnly);
    auto rows = db->query("SELECT * FROM Test WHERE AID = ?", {2});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    auto& r = rows->front();
    // Integers come back as their decimal text, and names match in any letter case.
    EXPECT_EQ(r.text("aid"), "2");
    EXPECT_EQ(r.text("TESTCONTENT"), "second");
    EXPECT_EQ(r.text("pid"), "7");
    // text gives no value for an unknown column while string gives an empty string. Callers that
    // must tell these apart have to use text or hasColumn.
    EXPECT_FALSE(r.text("NoSuchColumn"));
    EXPECT_EQ(r.string("NoSuchColumn"), "");

    auto first = db->query("select pid, 2.5 AS Real, x'41004200' AS Blob from test where aid = ?", {1});
    ASSERT_TRUE(first);
    // A NULL column is present but has no text; isNull and hasColumn tell it apart from an unknown
    // name.
    EXPECT_FALSE(first->front().text("PID"));
    EXPECT_TRUE(first->front().isNull("PID"));
    EXPECT_TRUE(first->front().hasColumn("PID"));
    EXPECT_EQ(first->front().text("real"), "2.5");
    EXPECT_EQ(first->front().text("blob"), std::string("A\0B\0", 4));  // embedded NULs kept
}

TEST_F(DatabaseTest, ParametersAreDataNeverSql) {
    auto db = Database::open(path, Mode::ReadWrite);
    std::string hostile = "x'); DROP TABLE Test; --";
    // The hostile text is bound as a value, so it is stored as written and the table survives, as
    // the count of three rows shows.
    ASSERT_TRUE(db->execute("INSERT INTO Test (AID, TestContent) VALUES (?, ?)", {3, hostile}));
    auto rows = db->query("SELECT TestContent FROM Test WHERE TestContent = ?", {hostile});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().text("TestContent"), hostile);
    // An id that is not a number compares as text and finds nothing.
    EXPECT_TRUE(db->query("SELECT * FROM Test WHERE AID = ?", {"1 OR 1=1"})->empty());
    EXPECT_EQ(count(), 3);
}

TEST_F(DatabaseTest, FailedStatementsGiveNothing) {
    auto db = Database::open(path, Mode::ReadWrite);
    struct Case {
        const char* sql;
        Database::Params params;
    };
    // Each statement fails either when prepared or when bound. Both query and execute must then
    // give no result and set lastError, so a wrong parameter count is never padded or ignored.
    Case cases[] = {
        {"SELECT * FROM NoSuchTable", {}},
        {"SELEC nonsense", {}},
        {"SELECT * FROM Test WHERE AID = ?", {}},      // too few parameters
        {"SELECT * FROM Test WHERE AID = ?", {1, 2}},  // too many
    };
    for (auto& c : cases) {
        EXPECT_FALSE(db->query(c.sql, c.params)) << c.sql;
        EXPECT_FALSE(db->execute(c.sql, c.params)) << c.sql;
        EXPECT_FALSE(db->lastError().empty());
    }
}

TEST_F(DatabaseTest, IntegerReadingIsLenient) {
    auto db = Database::open(path, Mode::ReadOnly);
    // Columns a to f hold a real, non-numeric text, text with a leading space and trailing junk,
    // NULL, a negative number as text and a plain integer. integer reads leading digits after
    // spaces, so " 12x" gives 12.
    auto rows = db->query("SELECT ? AS a, ? AS b, ? AS c, ? AS d, ? AS e, ? AS f", {3.0, "abc", " 12x", nullptr, "-4", 99});
    ASSERT_TRUE(rows);
    auto& r = rows->front();
    EXPECT_EQ(r.integer("a"), 3);  // a real written as "3.0"
    EXPECT_EQ(r.integer("b"), 0);
    EXPECT_EQ(r.integer("c"), 12);
    EXPECT_EQ(r.integer("d"), 0);
    EXPECT_EQ(r.integer("e"), -4);
    EXPECT_EQ(r.integer("F"), 99);
    // An unknown column reads as 0, like NULL, so integer cannot tell either case from a stored
    // zero.
    EXPECT_EQ(r.integer("missing"), 0);
}

TEST_F(DatabaseTest, EachStopsWhenAsked) {
    auto db = Database::open(path, Mode::ReadOnly);
    int seen = 0;
    // The callback's return decides whether the walk goes on. Returning false after the first row
    // stops it, yet each still reports success.
    EXPECT_TRUE(db->each("SELECT * FROM Test ORDER BY AID", {}, [&](const Database::Row& r) {
        ++seen;
        return false;
    }));
    EXPECT_EQ(seen, 1);
}

TEST_F(DatabaseTest, TransactionsCommitOrRollBack) {
    auto db = Database::open(path, Mode::ReadWrite);
    // The lambda's bool chooses commit or rollback, and has_value turns the execute result into
    // that bool.
    EXPECT_TRUE(db->transaction([](Database& d) { return d.execute("DELETE FROM Test WHERE AID = ?", {1}).has_value(); }));
    EXPECT_EQ(count(), 1);

    // A failing statement in the middle: the earlier change goes too.
    EXPECT_FALSE(db->transaction([](Database& d) {
        return d.execute("INSERT INTO Test (AID) VALUES (?)", {5}) && d.execute("INSERT INTO Nowhere VALUES (1)");
    }));
    // The failing statement's message is still readable through lastError after the rollback.
    EXPECT_NE(db->lastError().find("Nowhere"), std::string::npos);
    EXPECT_EQ(count(), 1);

    // An exception thrown inside rolls back the delete and reaches the caller unchanged.
    EXPECT_THROW(db->transaction([](Database& d) -> bool {
        d.execute("DELETE FROM Test");
        throw std::runtime_error("caller's fault");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(), 1);

    // Transactions do not nest; the outer one still commits.
    bool innerResult = true;
    EXPECT_TRUE(db->transaction([&](Database& d) {
        // The inner call refuses at once with false, without ending or rolling back the outer
        // transaction.
        innerResult = d.transaction([](Database&) { return true; });
        return d.execute("INSERT INTO Test (AID) VALUES (?)", {6}).has_value();
    }));
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseTest, ParameterLimitIsReadableAndHolds) {
    auto db = Database::open(path, Mode::ReadOnly);
    int limit = db->parameterLimit();
    // A statement with exactly limit parameters must work, and one with a single extra parameter
    // must fail.
    ASSERT_GE(limit, 999);
    // Builds an IN list of n placeholders; for example, n = 3 gives "IN (?,?,?)".
    auto statement = [](int n) {
        std::string sql = "SELECT count(*) FROM Test WHERE AID IN (?";
        for (int i = 1; i < n; ++i) sql += ",?";
        return sql + ")";
    };
    Database::Params params;
    for (int i = 0; i < limit; ++i) params.emplace_back(i);
    auto rows = db->query(statement(limit), params);
    ASSERT_TRUE(rows) << db->lastError();
    // Of the bound values 0 to limit-1, only AIDs 1 and 2 exist in the table, so the count is 2.
    EXPECT_EQ(rows->front().integer(size_t{0}), 2);
    params.emplace_back(limit);
    EXPECT_FALSE(db->query(statement(limit + 1), params));

    // Lowered, the limit holds at its new value; it can never be raised past the build's.
    EXPECT_EQ(db->setParameterLimit(3), limit);
    EXPECT_EQ(db->parameterLimit(), 3);
    EXPECT_TRUE(db->query(statement(3), {1, 2, 3}));
    EXPECT_FALSE(db->query(statement(4), {1, 2, 3, 4}));
    // Asking for 1000 above the starting value leaves the limit at that starting value.
    db->setParameterLimit(limit + 1000);
    EXPECT_EQ(db->parameterLimit(), limit);
}

TEST_F(DatabaseTest, RepeatedStatementsStayCorrectAcrossUsesAndSchemaChanges) {
    auto db = Database::open(path, Mode::ReadWrite);
    const char* insert = "INSERT INTO Test (AID, GUID, PID, TestContent) VALUES (?, ?, ?, ?)";
    // Odd AIDs get a NULL PID and even ones their own number. Wrapping i in Param gives both arms
    // of the conditional one type.
    for (int i = 3; i < 103; ++i) ASSERT_TRUE(db->execute(insert, {i, "g", i % 2 ? nullptr : Database::Param(i), "c"}));
    EXPECT_EQ(db->query("SELECT count(*) FROM Test WHERE AID >= 3")->front().integer(size_t{0}), 100);

    // The same text inside a walk over its own results, and after a failure of its own.
    ASSERT_TRUE(db->each("SELECT AID FROM Test WHERE AID < 5", {}, [&](const Database::Row& r) {
        EXPECT_EQ(db->execute("UPDATE Test SET GUID = ? WHERE AID = ?", {"nested", r.integer("AID")}), 1);
        return true;
    }));
    // Binding too few values fails, and the next use of the same text must bind afresh instead of
    // keeping this failed state.
    EXPECT_FALSE(db->execute("UPDATE Test SET GUID = ? WHERE AID = ?", {"too few"}));
    EXPECT_EQ(db->execute("UPDATE Test SET GUID = ? WHERE AID = ?", {"again", 1}), 1);
    // After the walk, AIDs 1 to 4 read nested; then AID 1 becomes again. Index 1 of the ordered
    // list is AID 2, which still reads nested.
    EXPECT_EQ(db->query("SELECT GUID FROM Test WHERE AID IN (1, 2, 3, 4) ORDER BY AID")->at(1).string("GUID"), "nested");

    // A new column, and a rolled-back transaction, leave the kept statement working.
    ASSERT_TRUE(db->execute("ALTER TABLE Test ADD COLUMN Extra text DEFAULT 'x'"));
    EXPECT_FALSE(db->transaction([&](Database& d) {
        EXPECT_TRUE(d.execute(insert, {500, "g", nullptr, "rolled back"}));
        return false;
    }));
    EXPECT_TRUE(db->execute(insert, {501, "g", nullptr, "kept"}));
    auto rows = db->query("SELECT AID, Extra FROM Test WHERE AID >= 500");
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().string("Extra"), "x");
}

TEST_F(DatabaseTest, QueueSerializesWorkFromManyThreads) {
    {
        auto db = Database::open(path, Mode::ReadWrite);
        ASSERT_TRUE(db->execute("CREATE TABLE Counter (n integer)"));
        ASSERT_TRUE(db->execute("INSERT INTO Counter VALUES (0)"));
    }
    // Read, then write in a separate statement: only a serial queue keeps every increment.
    std::atomic<int> committed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each thread opens its own queue on the same path. Four threads times 25 increments
            // give 100, and any interleaving of the read and the write would leave the stored
            // count below that.
            os::DatabaseQueue queue(path);
            for (int i = 0; i < 25; ++i) {
                bool ok = queue.inTransaction([](Database& d) {
                    auto n = d.query("SELECT n FROM Counter")->front().integer("n");
                    return d.execute("UPDATE Counter SET n = ?", {n + 1}).has_value();
                });
                if (ok) ++committed;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(committed, 100);
    auto db = Database::open(path, Mode::ReadOnly);
    EXPECT_EQ(db->query("SELECT n FROM Counter")->front().integer("n"), 100);

    // The failure is reported through inDatabase's result and err, the block is never run and the
    // file is not created.
    os::DatabaseQueue missing(dir / "missing.db");
    bool ran = false;
    std::string err;
    EXPECT_FALSE(missing.inDatabase([&](Database&) { ran = true; }, &err));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(fs::exists(dir / "missing.db"));
}

}  // namespace

// eachTaking gives the callback a mutable row whose take moves a value out by index. Afterwards
// that column reads as no text, and an index past the end gives nothing. Taking a NULL yields
// nullopt, so the two rows give first, nullopt, second and 7.
TEST_F(DatabaseTest, RowsHandOverTheirValues) {
    auto db = Database::open(path, Mode::ReadOnly);
    ASSERT_TRUE(db);
    std::vector<std::optional<std::string>> taken;
    ASSERT_TRUE(db->eachTaking("SELECT * FROM Test ORDER BY AID", {}, [&](os::DatabaseRow& row) {
        auto content = row.indexOf("testcontent");
        auto pid = row.indexOf("PID");
        EXPECT_TRUE(content && pid);
        taken.push_back(row.take(*content));
        taken.push_back(row.take(*pid));
        EXPECT_FALSE(row.text("TestContent")) << "taken values leave the row";
        EXPECT_FALSE(row.take(99));
        return true;
    }));
    std::vector<std::optional<std::string>> want = {"first", std::nullopt, "second", "7"};
    EXPECT_EQ(taken, want);
    EXPECT_FALSE(db->eachTaking("SELECT * FROM Nothing", {}, [](os::DatabaseRow&) { return true; }));

    struct Case {
        std::optional<std::string> text;
        std::int64_t value;
    };
    // integerOf allows leading spaces and a sign, then reads digits up to the first non-digit; no
    // digits or no value give 0. For example, "-3x" stops at x and gives -3.
    for (const auto& c :
         {Case{" 2", 2}, Case{"+2", 2}, Case{"-3x", -3}, Case{"2abc", 2}, Case{"abc", 0}, Case{std::nullopt, 0}}) {
        SCOPED_TRACE(c.text.value_or("(null)"));
        EXPECT_EQ(os::DatabaseRow::integerOf(c.text), c.value);
    }
}

// Another file attached for reading: found under odd names, never written, never made when missing;
// a file name that reads as a URI still opens as a file.
TEST_F(DatabaseTest, AttachedFilesAreReadOnly) {
    auto db = Database::open(path, Mode::ReadWrite);
    ASSERT_TRUE(db);
    // These names hold characters that carry meaning in a URI, plus a file: prefix, and each must
    // still reach the file of that exact name.
    for (const char* name : {"plain.db", "100% sure?.db", "a#b&c=d ü.db", "file:x.db"}) {
        SCOPED_TRACE(name);
        fs::path other = dir / name;
        {
            auto o = Database::open(other, Mode::Create);
            ASSERT_TRUE(o);
            ASSERT_TRUE(o->execute("CREATE TABLE T (v)"));
            ASSERT_TRUE(o->execute("INSERT INTO T VALUES ('there')"));
        }
        ASSERT_TRUE(db->attachReadOnly(other, "p")) << db->lastError();
        EXPECT_EQ(db->query("SELECT v FROM p.T")->front().text(size_t{0}), "there");
        // The attachment refuses writes even though the main connection can write.
        EXPECT_FALSE(db->execute("INSERT INTO p.T VALUES ('more')"));
        // Detaching frees the schema name p for the next iteration's attach.
        EXPECT_TRUE(db->execute("DETACH DATABASE p"));
    }
    // Counting the folder's entries before and after shows that a failed attach leaves no new
    // file.
    auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_FALSE(db->attachReadOnly(dir / "missing.db", "p"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);

    // Relative names, one of them shaped like a URI, are file names.
    const fs::path was = fs::current_path();
    // The working directory is process-wide, so it is restored at the end. The checks in between
    // are EXPECTs, which do not stop the test, so the restore still runs.
    fs::current_path(dir);
    // file:x.db was made in the loop above, so both the open and the attach must find that
    // relative file.
    EXPECT_TRUE(Database::open("file:x.db", Mode::ReadOnly));
    EXPECT_TRUE(db->attachReadOnly("file:x.db", "q")) << db->lastError();
    fs::current_path(was);
}

// SQL functions get each argument as a row would give it and give back what they return.
TEST_F(DatabaseTest, FunctionsSeeArgumentsAsRowText) {
    auto db = Database::open(path, Mode::ReadWrite);
    ASSERT_TRUE(db);
    // The function receives its argument as optional text, with NULL as none, and its Param result
    // becomes the SQL value.
    ASSERT_TRUE(db->defineFunction("shown", [](const std::optional<std::string>& t) -> Database::Param {
        return t ? "[" + *t + "]" : std::string("none");
    }));
    ASSERT_TRUE(db->defineFunction("length_of", [](const std::optional<std::string>& t) -> Database::Param {
        return static_cast<long long>(t ? t->size() : 0);
    }));
    // The arguments cover NULL, an integer, a real, a quoted string with a doubled quote and a
    // blob holding a NUL. length_of shows that the blob keeps all three bytes.
    auto rows = db->query("SELECT shown(NULL), shown(12), shown(2.5), shown('a''b'), shown(x'610062'), length_of(x'610062')");
    ASSERT_TRUE(rows);
    const auto& r = rows->front();
    EXPECT_EQ(r.text(size_t{0}), "none");
    EXPECT_EQ(r.text(size_t{1}), "[12]");
    EXPECT_EQ(r.text(size_t{2}), "[2.5]");
    EXPECT_EQ(r.text(size_t{3}), "[a'b]");
    EXPECT_EQ(r.text(size_t{4}), std::string("[a\0b]", 5));
    EXPECT_EQ(r.text(size_t{5}), "3");
}

// Rows seen in place read as the copied rows do, column for column.
TEST_F(DatabaseTest, RowsSeenInPlaceReadAsCopiedRows) {
    auto db = Database::open(path, Mode::ReadWrite);
    ASSERT_TRUE(db);
    // The new row puts a real, NULL, a negative integer and a blob into the four columns.
    ASSERT_TRUE(db->execute("INSERT INTO Test VALUES (?, ?, ?, x'610062')", {2.5, nullptr, -3}));
    std::vector<std::vector<std::optional<std::string>>> copied, seen;
    ASSERT_TRUE(db->each("SELECT * FROM Test ORDER BY rowid", {}, [&](const Database::Row& r) {
        copied.emplace_back();
        // The loop runs up to i equal to columnCount, one past the last column, so both readers
        // must also agree that an out-of-range index gives no text.
        for (size_t i = 0; i <= r.columnCount(); ++i) copied.back().push_back(r.text(i));
        return true;
    }));
    ASSERT_TRUE(db->eachInPlace("SELECT * FROM Test ORDER BY rowid", {}, [&](const os::DatabaseRowView& r) {
        EXPECT_EQ(r.indexOf("testcontent"), 3u);
        EXPECT_FALSE(r.indexOf("Missing"));
        seen.emplace_back();
        for (size_t i = 0; i <= r.columnCount(); ++i) {
            auto t = r.text(i);
            // The view's text is turned into a std::string so that seen has the same type as
            // copied and can be compared with it.
            seen.back().push_back(t ? std::optional<std::string>(std::string(*t)) : std::nullopt);
        }
        return true;
    }));
    EXPECT_EQ(seen, copied);
    EXPECT_EQ(seen.size(), 3u);
    // A statement naming an unknown column fails to prepare, so eachInPlace returns false.
    EXPECT_FALSE(db->eachInPlace("SELECT nothing FROM Test", {}, [](const os::DatabaseRowView&) { return true; }));
}
