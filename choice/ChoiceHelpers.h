#pragma once
// What the three choice screens share: the row icons by series type, the writing of records into the user defaults and the storing of the chosen
// subject.
#include <string>

#include "platform/os/Value.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace choice {

// The search bar at the top of the series and subject lists.
constexpr double kSearchBarHeight = 44;
// The part of view below the bars and the search bar, less bottom points at its foot.
ui::Rect listFrame(const ui::View& view, double bottom = 0);

// "category_yiyao", "category_jianzhu", "category_caikuai", "category_qita" for the series types
// 1 to 4; the empty text for any other.
std::string categoryIconName(int seriesType);
// That picture at 0.3 of its size, or nothing.
ui::Image::Ptr categoryIcon(int seriesType);

// Writes a record (or a list of them) under key and synchronises at once (the user defaults
// leave out JSON null).
void storeInDefaults(const std::string& key, const os::Value& value);

// Stores the chosen subject: remembered, in the user defaults as "saveAppName"; otherwise in the
// session for this run only, and a remembered one is forgotten. Either way the session's crash
// report names it from now on.
void saveSubject(const os::Value& record, bool remember);

}  // namespace choice
