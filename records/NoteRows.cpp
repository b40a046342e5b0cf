/*
 * Helpers shared by the notes lists: a note's time turned into row text, a page reply merged into
 * the listed notes, the empty-list row, and a page request started on a detached thread that
 * builds its own client.
 */
#include "records/NoteRows.h"

#include <algorithm>
#include <set>

#include "core/session/QBHelper.h"
#include "platform/os/Dispatch.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace NoteRows {

Time timeOf(const std::optional<std::string>& noteTime, const std::string& daySuffix) {
    Time t;
    std::string text = noteTime.value_or("");
    // Slashes become dashes so both date forms reach the QBHelper parsers in one shape; a relative
    // time, when QBHelper gives one, wins over the month and day.
    std::replace(text.begin(), text.end(), '/', '-');
    if (auto rel = QBHelper::intervalSinceNow(text)) {
        t.relative = *rel;
        return t;
    }
    auto date = QBHelper::dateFromString(text);
    if (!date) {
        // Text that does not parse is shown as it came, slashes included, not as the rewritten
        // copy.
        t.relative = noteTime.value_or("");
        return t;
    }
    os::Value parts = QBHelper::getTimeProperty(*date);
    t.month = std::to_string(parts["month"].intValue()) + "月";
    t.day = std::to_string(parts["day"].intValue()) + daySuffix;
    return t;
}

// Listed [x on page 1, y on page 2, z on page 2] and a page-2 reply [z', w] give [x, z', w]: the
// reply goes where the first page-2 note stood, later page-2 notes drop out, and notes of other
// pages drop out when the reply carries their id.
std::vector<Note> mergePage(const std::vector<Note>& listed, const std::vector<Note>& page, int pageNumber) {
    std::set<std::int64_t> incoming;
    for (const auto& n : page) incoming.insert(n.NID);
    std::vector<Note> out;
    bool placed = false;
    for (const auto& n : listed) {
        if (n.indexPage == pageNumber) {
            if (!placed) out.insert(out.end(), page.begin(), page.end());
            placed = true;
        } else if (!incoming.count(n.NID)) {
            out.push_back(n);
        }
    }
    if (!placed) out.insert(out.end(), page.begin(), page.end());
    return out;
}

ui::View::Ptr noNotesView(double height) {
    auto v = std::make_shared<ui::View>(ui::Rect{0, 0, 320, std::max(0.0, height)});
    v->setIdentifier("noNotes");
    auto picture = std::make_shared<ui::ImageView>(ui::Image::imageNamed("ic_Notenot_bg"));
    picture->setFrame({10, 50, 300, 48});
    v->addSubview(picture);
    // The picture's words, for a bundle without the picture.
    auto words = std::make_shared<ui::Label>(ui::Rect{10, 50, 300, 48}, "还没有笔记");
    words->setTextAlignment(ui::TextAlignment::Center);
    words->setTextColor(ui::Color::grayColor());
    v->addSubview(words);
    return v;
}

void requestPage(std::weak_ptr<MyNoteDelegate> delegate, std::string subject, std::string question, int page) {
    // The thread gets its own moved copies of the strings, and the delegate stays weak.
    os::dispatch::detach([delegate = std::move(delegate), subject = std::move(subject), question = std::move(question), page] {
        auto client = std::make_shared<MyNote>();
        client->setWeakDelegate(delegate);
        if (question.empty()) client->GetMyNotes(subject, page);
        else client->getAllNoteByAID(subject, question, page);
    });
}

}  // namespace NoteRows
