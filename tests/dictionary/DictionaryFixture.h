#pragma once
// The dictionary's test world: the core's (manual clock, temporary home, a delegate with the
// window), the dictionary's screens registered, and a bundle of the test's own: the real bundle's
// files with a word list the test writes row by row (any text in any column, or NULL).
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/DictionaryScreens.h"
#include "dictionary/EnglishDictionaryViewController.h"
#include "dictionary/WordBook.h"
#include "platform/os/Bundle.h"
#include "platform/os/Database.h"
#include "platform/os/UserDefaults.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "tests/core/session/ScreenFixture.h"

// One row of Word: columns by name, nothing for NULL.
struct WordRow {
    std::optional<std::string> WordId{}, Word{}, Phonetic{}, Explain{}, Example_en{}, Example_cn{}, Grade{}, Freq{};
};

class DictionaryFixture : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        registerDictionaryScreens();
        original_ = os::Bundle::resourcePath();
        for (const auto& e : std::filesystem::directory_iterator(original_))
            if (e.path().filename() != "english.db")
                std::filesystem::create_symlink(e.path(), bundle_.path() / e.path().filename());
        os::Bundle::setResourcePath(bundle_.path());
        ui::Image::clearCache();
    }
    void TearDown() override {
        env.window().setRootViewController(nullptr);
        os::Bundle::setResourcePath(original_);
        ui::Image::clearCache();
        ScreenFixture::TearDown();
    }

    std::filesystem::path wordListPath() const { return bundle_.path() / "english.db"; }

    // english.db with a table Word of the twelve columns holding rows.
    void writeWords(const std::vector<WordRow>& rows) {
        std::filesystem::remove(wordListPath());
        auto db = os::Database::open(wordListPath(), os::Database::Mode::Create);
        ASSERT_TRUE(db);
        ASSERT_TRUE(
            db->execute("CREATE TABLE Word (WordId TEXT, Word TEXT, Phonetic TEXT, Explain TEXT, Similar TEXT, "
                        "Example_en TEXT, Example_cn TEXT, Grade TEXT, Freq TEXT, OrderID TEXT, "
                        "LastTestTime TEXT, TestedNum TEXT)"));
        for (const auto& r : rows)
            ASSERT_TRUE(db->execute("INSERT INTO Word VALUES (?, ?, ?, ?, NULL, ?, ?, ?, ?, '1', NULL, '0')",
                                    {r.WordId, r.Word, r.Phonetic, r.Explain, r.Example_en, r.Example_cn, r.Grade, r.Freq}));
    }
    // Words by headword only: ids "1", "2", ... , Grade 2 unless given.
    static std::vector<WordRow> words(std::initializer_list<std::string> headwords, const std::string& grade = "2") {
        std::vector<WordRow> rows;
        int id = 0;
        for (const auto& w : headwords)
            rows.push_back({.WordId = std::to_string(++id), .Word = w, .Explain = "解释" + w, .Grade = grade, .Freq = "0"});
        return rows;
    }

    // The dictionary home in a navigation controller as the window's root, once it has appeared.
    std::shared_ptr<EnglishDictionaryViewController> openHome() {
        auto home = std::make_shared<EnglishDictionaryViewController>();
        nav_ = std::make_shared<ui::NavigationController>(home);
        env.show(nav_);
        ui::testing::settle();
        return home;
    }
    template <class T>
    std::shared_ptr<T> top() {
        return nav_ ? std::dynamic_pointer_cast<T>(nav_->topViewController()) : nullptr;
    }
    void back() {
        nav_->popViewControllerAnimated(true);
        ui::testing::settle();
    }

    // The toast on the window, or "" when none is shown.
    static std::vector<std::string> headwords(const WordArray& words) {
        std::vector<std::string> out;
        for (const auto& w : words) out.push_back(w->headword());
        return out;
    }
    // The headwords of a table's rows, in order.
    static std::vector<std::string> rowWords(ui::TableView& table) {
        std::vector<std::string> out;
        table.layoutIfNeeded();
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
            auto cell = ui::testing::cellAt(table, r);
            auto label = std::dynamic_pointer_cast<ui::Label>(ui::testing::findByIdentifier("lab_rowWord", cell.get()));
            out.push_back(label ? label->text() : "?");
        }
        return out;
    }

    static void setBook(std::initializer_list<std::string> ids) {
        os::Value list = os::Value::array();
        for (const auto& id : ids) list.push_back(id);
        defaults().setObject(list, WordBook::kDefaultsKey);
    }

    std::shared_ptr<ui::NavigationController> nav_;

private:
    os::TempDir bundle_{"qbank-bundle-"};
    std::filesystem::path original_;
};
