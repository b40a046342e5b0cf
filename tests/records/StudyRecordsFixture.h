#pragma once
// A test world for the study-record screens: the answering screen's world (a navigation
// controller on the window, the reference server on loopback, the subject "quenlowcore" chosen)
// with the sample bank installed, the record screens registered and "demo", whose records the
// sample data seeds, signed in.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/session/ScreenRegistry.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Testing.h"
#include "records/study/StudyRecordScreens.h"
#include "tests/practice/ExammingFixture.h"

namespace recordstest {

using os::Value;

class StudyRecordsTest : public practicetest::ExammingTest {
protected:
    void SetUp() override {
        ExammingTest::SetUp();
        installSampleBank();
        registerStudyRecordScreens();
        signIn("demo", "demo1234");
    }

    // Makes a screen from the storyboard, lets setup fill its entry, pushes it and lets it load.
    template <class T>
    std::shared_ptr<T> push(const std::function<void(T&)>& setup = {}) {
        auto vc = ScreenRegistry::instantiateAs<T>(T::kIdentifier);
        EXPECT_TRUE(vc) << T::kIdentifier;
        if (!vc) return vc;
        if (setup) setup(*vc);
        nav->pushViewController(vc, false);
        ui::testing::settle();
        return vc;
    }

    // The texts of a table's rows: a cell's text and its detail joined by "|" (the detail left out
    // when empty).
    static std::vector<std::string> rowTextsWithDetail(ui::TableView& table) {
        std::vector<std::string> out;
        table.reloadData();
        for (int i = 0; i < table.numberOfRowsInSection(0); ++i) {
            auto cell = ui::testing::cellAt(table, i);
            std::string text = cell->textLabel().text(), detail = cell->detailTextLabel().text();
            out.push_back(detail.empty() ? text : text + "|" + detail);
        }
        return out;
    }

    static std::string text(const char* key) { return os::Bundle::localizedString(key); }
};

}  // namespace recordstest
