#pragma once
// The option picker of the learning screen ("wordOption"), laid over the window: the rows of the
// opener's module (the five categories, or the letters, the word book's with "查看所有" first), the
// opener's current option marked. Choosing a row tells the delegate and closes the picker.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/WordLists.h"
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

    // The rows of a module: the essential words' categories, the letters "A" to "Z" for the
    // high-frequency and syllabus lists, kAll then the letters for the word book; none for the drill.
    static std::vector<std::string> optionRows(WordModule module);

    // What the opener hands over: the module, its option button's title when the picker opens
    // (that row is marked) and who hears the choice.
    struct Setup {
        WordModule wordModule = WordModule::Essential;
        std::string strOption = {};
        std::weak_ptr<optionDelegate> delegate = {};
    };
    void setUp(Setup setup) { setup_ = std::move(setup); }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView& tv, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override;

    const std::shared_ptr<ui::TableView>& optionTableViewForTesting() const { return optionTableView_; }

private:
    // A row's button (tagged with the row): marks it, tells the delegate, closes the picker.
    void removeView(ui::Button& sender);
    // The close button: closes without choosing.
    void btnRemoveView();

    Setup setup_;
    std::vector<std::string> rows_;
    std::shared_ptr<ui::View> optionView_;
    std::shared_ptr<ui::Label> lab_option_;
    std::shared_ptr<ui::TableView> optionTableView_;
    std::shared_ptr<ui::Button> btn_remove_;
};
