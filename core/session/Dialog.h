#pragma once
// One progress overlay for the whole process, shown on a view while the answering screen loads
// its first page.
#include <memory>
#include <mutex>

#include "platform/ui/HUD.h"

class Dialog : public ui::HUDDelegate, public std::enable_shared_from_this<Dialog> {
public:
    static std::shared_ptr<Dialog> Instance();

    // A new overlay on view; a held one is hidden first and goes when its hiding ends.
    void showProgress(ui::View& view);
    void hideProgress();
    void hudWasHidden(ui::HUD& hud) override;

    std::shared_ptr<ui::HUD> hud() const { return hud_; }

private:
    std::shared_ptr<ui::HUD> hud_;
};
