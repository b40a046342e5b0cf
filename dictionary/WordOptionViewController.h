#pragma once
// The option picker of the learning screen ("wordOption"), laid over the window: the rows of the
// opener's module (the five categories, or the letters, the word book's with "查看所有" first), the
// opener's current option marked. Choosing a row tells the delegate and closes the picker.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// The learning screen hears the chosen option through this.
class optionDelegate {
public:
    virtual ~optionDelegate() = default;
    virtual void didOption(const std::string& option, int row) = 0;
};

class WordOptionViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kIdentifier = "wordOption";
    static constexpr const char* kAll = "查看所有";

    // The rows of a module: 1 the categories, 2 and 3 "A" to "Z", 4 kAll then "A" to "Z".
    static std::vector<std::string> optionRows(int module);

    // Set by the opener: the module, and its option button's title when the picker opens (that
    // row is marked).
    int wordModule = 0;
    std::string strOption;
    void setDelegate(const std::shared_ptr<optionDelegate>& d) { delegate_ = d; }
    const std::optional<ui::IndexPath>& selectedIndexPath() const { return selectedIndexPath_; }

    void viewDidLoad() override;

    // A row's button (tagged with the row): marks it, tells the delegate, closes the picker.
    void removeView(ui::Button& sender);
    // The close button: closes without choosing.
    void btnRemoveView();

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

    const std::shared_ptr<ui::View>& optionView() const { return optionView_; }
    const std::shared_ptr<ui::TableView>& optionTableView() const { return optionTableView_; }

private:
    std::weak_ptr<optionDelegate> delegate_;
    std::optional<ui::IndexPath> selectedIndexPath_;
    std::vector<std::string> rows_;
    std::shared_ptr<ui::View> optionView_;
    std::shared_ptr<ui::Label> lab_option_;
    std::shared_ptr<ui::TableView> optionTableView_;
    std::shared_ptr<ui::Button> btn_remove_;
};
