#pragma once
// The note-edit overlay "updateNote", laid over the whole window by the own-note row and by my
// notes. Saving an unchanged text closes it without a request; a text of spaces only is refused;
// anything else is saved under the session's "ALLTESTID". A failed save keeps the overlay open
// with the typed text, so nothing typed is lost.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/net/MyNote.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class UpdateNoteViewController : public ui::ViewController, public MyNoteDelegate {
public:
    static constexpr const char* kIdentifier = "updateNote";

    // Set by the opener before the view loads.
    struct Setup {
        std::string noteStr{};               // the text when the overlay opens
        std::int64_t unID = 0;               // the note's id
        std::function<void()> cacelBlock{};  // runs after a successful save
    };
    void setUp(Setup setup);

    const std::shared_ptr<ui::TextView>& noteTextViewForTesting() const { return noteTextView_; }

    void viewDidLoad() override;
    // Lays the overlay over the window and gives its field the keyboard.
    void show();

    void didSetUserNoteByID(bool ok, const os::Value& json) override;

private:
    void updateNote();
    void cancelBtn();
    void hidekeyboard();
    void close();

    std::string noteStr_;
    std::int64_t unID_ = 0;
    std::function<void()> cacelBlock_;
    std::shared_ptr<MyNote> myNoteBll_;
    std::shared_ptr<ui::TextView> noteTextView_;
};
