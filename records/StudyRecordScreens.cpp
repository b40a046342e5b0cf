#include "records/StudyRecordScreens.h"

#include "core/session/ScreenRegistry.h"
#include "records/ErrorRedoDetailViewController.h"
#include "records/ErrorRedoViewController.h"
#include "records/LearningRecordViewController.h"
#include "records/MainLearningRecordViewController.h"
#include "records/MyFavoriteViewController.h"
#include "records/MyFavoritesDetailViewController.h"
#include "records/StatisticsViewController.h"
#include "records/TestsRankViewController.h"

namespace {
template <class T>
void add() {
    ScreenRegistry::registerScreen(T::kIdentifier, [] { return std::make_shared<T>(); });
}
}  // namespace

void registerStudyRecordScreens() {
    add<MainLearningRecordViewController>();
    add<ErrorRedoViewController>();
    add<MyFavoriteViewController>();
    add<LearningRecordViewController>();
    add<MyFavoritesDetailViewController>();
    add<ErrorRedoDetailViewController>();
    add<StatisticsViewController>();
    add<TestsRankViewController>();
}
