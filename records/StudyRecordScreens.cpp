/*
 * Registers the eight study-record screen controllers with ScreenRegistry, the same way the notes
 * screens are registered; each add makes one controller type known to the registry, which then
 * builds controllers by their identifier through instantiateAs.
 */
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

void registerStudyRecordScreens() {
    ScreenRegistry::add<MainLearningRecordViewController>();
    ScreenRegistry::add<ErrorRedoViewController>();
    ScreenRegistry::add<MyFavoriteViewController>();
    ScreenRegistry::add<LearningRecordViewController>();
    ScreenRegistry::add<MyFavoritesDetailViewController>();
    ScreenRegistry::add<ErrorRedoDetailViewController>();
    ScreenRegistry::add<StatisticsViewController>();
    ScreenRegistry::add<TestsRankViewController>();
}
