#pragma once
// The exam information screen "examinfo" ("考试资讯"): two buttons that open the maker's news
// site ("资讯站") and product site ("产品站") in the web page screen.
#include "platform/ui/ViewController.h"

class ExamInfoViewController : public ui::ViewController {
public:
    static constexpr const char* kIdentifier = "examinfo";

    void viewDidLoad() override;

private:
    void btnExamInfoWS();
    void btnProductWS();
    void open(const std::string& title, const std::string& address);
};
