/*
 * Maps a question type code to a new page controller by scanning a fixed table, and initialises
 * the controller with the answering screen and web view before handing it back.
 */
#include "practice/pages/TestHtmlVCFactory.h"

#include <string_view>
#include <utility>

#include "practice/pages/A3TestHtmlViewController.h"
#include "practice/pages/ATestHtmlViewController.h"
#include "practice/pages/JDTestHtmlViewController.h"

namespace {
template <class T>
BaseTestHtmlViewController::Ptr make() {
    return std::make_shared<T>();
}
}  // namespace

BaseTestHtmlViewController::Ptr TestHtmlVCFactory::createTestHtmlVC(const std::string& type,
                                                                    const std::shared_ptr<ExammingScreen>& exammingVC,
                                                                    const std::shared_ptr<ui::WebView>& webView) {
    // Each code points to a factory function, so two codes can share a class, as A3TEST does with
    // the radio controller; the table is built once on first use.
    static const std::pair<std::string_view, BaseTestHtmlViewController::Ptr (*)()> kClasses[] = {
        {"ATEST", make<ATestHtmlViewController>},
        {"BTEST", make<BTestHtmlViewController>},
        // Groups sharing a stem have one answer per sub-question: radio pages.
        {"A3TEST", make<ATestHtmlViewController>},
        {"XTEST", make<XTestHtmlViewController>},
        {"PDTEST", make<PDTestHtmlViewController>},
        {"JDTEST", make<JDTestHtmlViewController>},
        {"TKTEST", make<TKTestHtmlViewController>},
    };
    for (const auto& [code, makeClass] : kClasses) {
        // Codes match exactly, case included; a code not in the table falls through to null below.
        if (code != type) continue;
        auto vc = makeClass();
        vc->initWithExammingViewController(exammingVC, webView);
        return vc;
    }
    return nullptr;
}
