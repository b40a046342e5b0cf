#include "records/StudyRecordScreens.h"

#include "core/session/ScreenRegistry.h"
#include "records/StatisticsViewController.h"

namespace {
template <class T>
void add() {
    ScreenRegistry::registerScreen(T::kIdentifier, [] { return std::make_shared<T>(); });
}
}  // namespace

void registerStudyRecordScreens() { add<StatisticsViewController>(); }
