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

    // Set before the view loads.
    std::string noteStr;               // the text when the overlay opened
    std::int64_t unID = 0;             // the note's id
    std::function<void()> cacelBlock;  // after a successful save

    void setNoteStr(std::string s) { noteStr = std::move(s); }
    void setUnID(std::int64_t id) { unID = id; }
    void setCacelBlock(std::function<void()> block) { cacelBlock = std::move(block); }

    const std::shared_ptr<ui::TextView>& noteTextView() const { return noteTextView_; }

    void viewDidLoad() override;
    // Lays the overlay over the window and gives its field the keyboard.
    void show();
    void updateNote();
    void cancelBtn();
    void hidekeyboard();

    void didSetUserNoteByID(bool ok, const os::Value& json) override;

    std::shared_ptr<MyNote> myNoteBll;

private:
    void close();
    std::shared_ptr<ui::TextView> noteTextView_;
};
