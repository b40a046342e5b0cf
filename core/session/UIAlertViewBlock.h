#pragma once
// An alert whose dismissal calls a completion with a cancelled flag and the pressed index.
// The cancel button, when there is one, has index 0 and the others follow; without one the other
// buttons start at 0 and cancelled is always NO.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"

class UIAlertViewBlock : public ui::AlertView {
public:
    using Completion = std::function<void(bool cancelled, int buttonIndex)>;

    UIAlertViewBlock(std::string title, std::string message, Completion completion,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);

    const Completion& completion() const { return completion_; }
    void setCompletion(Completion c) { completion_ = std::move(c); }

    // Runs after the dismissal.
    void didDismissWithButtonIndex(int index);

private:
    Completion completion_;
};
