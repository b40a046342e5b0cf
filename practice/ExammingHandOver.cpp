/*
 * Creates the "examming" screen from the registry, hands it the setup when it accepts one, and
 * pushes it over the opener.
 */
#include "practice/ExammingHandOver.h"

#include "core/session/ScreenRegistry.h"

ui::ViewController::Ptr pushExamming(ui::ViewController& opener, const ExammingSetup& setup) {
    auto vc = ScreenRegistry::instantiate("examming");
    if (!vc) return nullptr;
    if (auto entry = std::dynamic_pointer_cast<ExammingEntry>(vc)) entry->setUp(setup);
    ScreenRegistry::push(opener, vc);
    return vc;
}
