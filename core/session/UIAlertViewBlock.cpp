/*
 * Builds an alert that adds the other buttons after the cancel button. A handler passes the
 * alert's dismissal on to the stored completion.
 */
#include "core/session/UIAlertViewBlock.h"

UIAlertViewBlock::UIAlertViewBlock(std::string title, std::string message, Completion completion,
                                   std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : ui::AlertView(std::move(title), std::move(message), nullptr, std::move(cancelButtonTitle)),
      completion_(std::move(completion)) {
    for (const auto& t : otherButtonTitles) addButtonWithTitle(t);
    // The alert is its own delegate; its handler runs once the alert has gone.
    setHandler([](ui::AlertView& alert, int index) {
        if (auto* self = dynamic_cast<UIAlertViewBlock*>(&alert)) self->didDismissWithButtonIndex(index);
    });
}

void UIAlertViewBlock::didDismissWithButtonIndex(int index) {
    // A null completion makes dismissal do nothing. Cancelled is true only when the pressed index
    // equals the cancel button's index.
    if (completion_) completion_(index == cancelButtonIndex(), index);
}
