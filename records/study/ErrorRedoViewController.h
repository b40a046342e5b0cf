#pragma once
// "errorRedoList": the categories of one order of wrong answers (question subjects, time bands or
// error-count bands), as the hub built them; a category opens its questions ("errorRedoDetail"),
// one without wrong answers says so in a short overlay. Opened with no order (the home screen's
// grid hands over nothing), it asks for the wrong answers by question subject itself.
#include <memory>
#include <string>

#include "core/net/WrongRedo.h"
#include "platform/os/Value.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ErrorRedoViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public WrongRedoDelegate {
public:
    static constexpr const char* kIdentifier = "errorRedoList";
    static constexpr double kOverlaySeconds = 1.3;

    // Set by the opener; none: the home screen's grid, which hands over nothing.
    struct Setup {
        os::Value redoArray = os::Value::array();  // WrongCategoryRow {"ID", "Title", "TestsCount"}
        std::string redoCategory{};                // the order's name: the title and the question list's request
        std::string softName{};
    };
    void setUp(Setup setup);

    const os::Value& redoArrayForTesting() const { return redoArray_; }
    const std::shared_ptr<ui::TableView>& redoTableViewForTesting() const { return redoTableView_; }
    const std::shared_ptr<ui::Label>& hideLabelForTesting() const { return hideLabel_; }
    // The short overlay of the last category without wrong answers.
    const std::shared_ptr<ui::HUD>& hudViewForTesting() const { return hudView_; }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

    void didSubjectInfoList(bool ok, const os::Value& json) override;

private:
    void showRows();

    os::Value redoArray_ = os::Value::array();
    std::string redoCategory_;
    std::string softName_;

    std::shared_ptr<WrongRedo> wrongRedoBll_;
    std::shared_ptr<ui::TableView> redoTableView_;
    std::shared_ptr<ui::Label> hideLabel_;
    std::shared_ptr<ui::HUD> hudView_;
};
