#pragma once
// The own-note row "myNote" at the top of the question's notes: the user's last note on the
// question with its options (edit, delete), or the form to add one. Its view is the first row
// of the question-notes screen's list; after a change it asks that screen to reload its first
// page.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/net/MyNote.h"
#include "platform/os/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "records/notes/Note.h"

class AllNoteViewController;
class UpdateNoteViewController;

class MyNoteViewController : public ui::ViewController, public MyNoteDelegate, public ui::TextViewDelegate {
public:
    static constexpr const char* kIdentifier = "myNote";
    // What the add field shows until the user types.
    static constexpr const char* kHint = "写下你对这道题的笔记...";

    // Set by the screen before the view loads.
    struct Setup {
        os::Value json = os::Value::array();               // the user's notes on the question
        std::weak_ptr<AllNoteViewController> allNoteVC{};  // the screen whose first row this is
        bool isOne = false;                                // built with the screen: no reload asked
    };
    void setUp(Setup setup);

    // The note shown: the last own note on the question, when there is one.
    bool isHaveNoteForTesting() const { return isHaveNote_; }
    const Note& currentNoteForTesting() const { return currentNote_; }
    // The edit overlay opened last.
    const std::shared_ptr<UpdateNoteViewController>& updateNoteVCForTesting() const { return updateNoteVC_; }

    void viewDidLoad() override;
    // The options strip: the 选项 button toggles it, anything else hides it.
    void showOption(bool fromButton);

    void didSetUserNoteByID(bool ok, const os::Value& json) override;
    void didGetMyNote(bool ok, const os::Value& json) override;
    void didDeleteUserNote(bool ok, const os::Value& json) override;
    void textViewDidBeginEditing(ui::TextView& tv) override;
    void textViewDidEndEditing(ui::TextView& tv) override;

    // The height the row needs: down to the bottom edge.
    double rowHeight() const;
    const std::shared_ptr<ui::View>& optionsViewForTesting() const { return optionsView_; }
    const std::shared_ptr<ui::TextView>& noteTextViewForTesting() const { return noteTextView_; }
    const std::shared_ptr<ui::Label>& noteLabelForTesting() const { return noteLabel_; }

private:
    void updateNote();
    void deleteNote();
    void addNote();
    // The edit overlay saved the note that had oldId: its new text and id, from the session.
    void noteEdited(std::int64_t oldId);
    void buildContent();
    void layoutNote();
    void showAddForm();
    void askScreenToReload();
    std::string typedText() const;

    os::Value json_ = os::Value::array();
    std::weak_ptr<AllNoteViewController> allNoteVC_;
    bool isOne_ = false;
    std::vector<Note> noteArray_;
    Note currentNote_;
    std::int64_t unID_ = 0;
    bool isHaveNote_ = false;
    std::shared_ptr<UpdateNoteViewController> updateNoteVC_;
    std::shared_ptr<MyNote> myNoteBll_;
    bool showingHint_ = true;
    std::shared_ptr<ui::View> titleView_, contentView_, noteView_, showOptionView_, optionsView_, addNoteView_, logoView_;
    std::shared_ptr<ui::Label> noteLabel_, timeLabel_;
    std::shared_ptr<ui::Button> showOptionBtn_;
    std::shared_ptr<ui::TextView> noteTextView_;
};
