/*
 * Registers the eight study-record screen controllers with ScreenRegistry, which other screens use
 * to instantiate a screen by its identifier and push it.
 */
#include "records/study/StudyRecordScreens.h"

#include "core/session/ScreenRegistry.h"
#include "records/study/ErrorRedoDetailViewController.h"
#include "records/study/ErrorRedoViewController.h"
#include "records/study/LearningRecordViewController.h"
#include "records/study/MainLearningRecordViewController.h"
#include "records/study/MyFavoriteViewController.h"
#include "records/study/MyFavoritesDetailViewController.h"
#include "records/study/StatisticsViewController.h"
#include "records/study/TestsRankViewController.h"

// Must run before any of these screens is instantiated through the registry.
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
