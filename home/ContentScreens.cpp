/*
 * Registers ten content screen types with ScreenRegistry so that ScreenRegistry::instantiate can
 * later build them from their identifiers, as the side menu does for the sharing and help pages.
 * Each add is keyed by a type alone, and the function must run before any of these screens is
 * looked up by identifier.
 */
#include "home/ContentScreens.h"

#include "core/session/ScreenRegistry.h"
#include "home/ExamGuideContentViewController.h"
#include "home/ExamGuideViewController.h"
#include "home/ExamInfoViewController.h"
#include "home/ExamWebSiteViewController.h"
#include "home/LectureTeachViewController.h"
#include "home/SMSNotifierViewController.h"
#include "home/SoftShareViewController.h"
#include "home/SoftUsinghelpContentViewController.h"
#include "home/VideoContentListViewController.h"
#include "home/VideoFreeListViewController.h"

void registerContentScreens() {
    ScreenRegistry::add<SMSNotifierViewController>();
    ScreenRegistry::add<ExamGuideViewController>();
    ScreenRegistry::add<ExamGuideContentViewController>();
    ScreenRegistry::add<ExamInfoViewController>();
    ScreenRegistry::add<ExamWebSiteViewController>();
    ScreenRegistry::add<SoftUsinghelpContentViewController>();
    ScreenRegistry::add<LectureTeachViewController>();
    ScreenRegistry::add<SoftShareViewController>();
    ScreenRegistry::add<VideoFreeListViewController>();
    ScreenRegistry::add<VideoContentListViewController>();
}
