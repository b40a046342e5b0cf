#pragma once
// The exam menu ("simulateExam"): chapter practice, chapter test, mock exam and quick practice.
// Each entry first makes sure the subject's bank is here (else offers its download) and records
// the study function in currentModule; the first three offer to resume the user's last run of
// that function. Also the two screens without behaviour of their own.
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "core/session/SessionScreens.h"

class SimulateExamsViewController : public ui::ViewController {
public:
    static constexpr const char* kIdentifier = "simulateExam";

    const std::shared_ptr<ui::Button>& btnChapterPraticeForTesting() const { return btnChapterPratice_; }
    const std::shared_ptr<ui::Button>& btnChapterForTesting() const { return btnChapter_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void toChapterPratice();
    void toChapter();
    void toExamSetting1();
    void toFastLearning();
    // The resume offer; declined, identifier is opened (the chapter list as last chosen).
    void alertViewBlock(const std::string& identifier);
    void pushToExamingVC(const PracticeResumeDict& dict);
    void downLibrary();
    // The home screen's resume point, when there is a home screen that keeps one.
    static std::shared_ptr<HomeScreen> homeScreen();
    void chapterEntry(bool test);
    void pushChapterList(bool test);
    void pushScreen(const std::string& identifier);

    std::shared_ptr<ui::Button> btnChapterPratice_, btnChapter_;
    int isChapterOnExam_ = 0;
};

// Opened by no code: hides the bar and puts its view with tag 12 at the top.
class ExamInterfaceViewController : public ui::ViewController {
public:
    void viewDidLoad() override;
};

// A plain screen: the pre-exam questions run through the chapter list.
class ExamYaTiViewController : public ui::ViewController {};
