#pragma once
// The page controller for a question type code.
#include <memory>
#include <string>

#include "practice/pages/BaseTestHtmlViewController.h"

class ExammingScreen;
namespace ui {
class WebView;
}

class TestHtmlVCFactory {
public:
    // A new controller, made with initWithExammingViewController for that screen and web view;
    // null for a code outside the seven (that web view is then not loaded).
    static BaseTestHtmlViewController::Ptr createTestHtmlVC(const std::string& type,
                                                            const std::shared_ptr<ExammingScreen>& exammingVC,
                                                            const std::shared_ptr<ui::WebView>& webView);
};
