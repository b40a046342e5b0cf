/*
 * Adds the content screen classes, ten in all, to ScreenRegistry so that openers can build them
 * with instantiateAs.
 */
#include "home/content/ContentScreens.h"

#include "core/session/ScreenRegistry.h"
#include "home/content/ExamGuideContentViewController.h"
#include "home/content/ExamGuideViewController.h"
#include "home/content/ExamInfoViewController.h"
#include "home/content/ExamWebSiteViewController.h"
#include "home/content/LectureTeachViewController.h"
#include "home/content/SMSNotifierViewController.h"
#include "home/SoftShareViewController.h"
#include "home/content/SoftUsinghelpContentViewController.h"
#include "home/content/VideoContentListViewController.h"
#include "home/content/VideoFreeListViewController.h"

// Must run before any of these screens opens another. The openers here return without pushing when
// instantiateAs yields nothing.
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
