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

namespace {
template <class Screen>
void add() {
    ScreenRegistry::registerScreen(Screen::kIdentifier, [] { return std::make_shared<Screen>(); });
}
}  // namespace

void registerContentScreens() {
    add<SMSNotifierViewController>();
    add<ExamGuideViewController>();
    add<ExamGuideContentViewController>();
    add<ExamInfoViewController>();
    add<ExamWebSiteViewController>();
    add<SoftUsinghelpContentViewController>();
    add<LectureTeachViewController>();
    add<SoftShareViewController>();
    add<VideoFreeListViewController>();
    add<VideoContentListViewController>();
}
