#pragma once
// The renderer's demo screens: a home screen with a button and a table, a form (text fields, a
// text view, an alert, an action sheet, a toast), the controls (switch, slider, segments,
// progress, spinner, picker, date picker) in a scroll view, and a web page that talks to the app
// through "qbprotocol://" navigations and a script call.
#include <memory>
#include <string>

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace demo {

// The HTML of the web screen's page: its own script under a policy with a nonce, bank-like data
// whose markup must not run, a picture of the app home (fileUrl), a link and a button that go to
// "qbprotocol://" URLs, check boxes and the text area the app reads.
std::string webPageHtml(const std::string& pictureFileUrl);
// Server HTML shown isolated: its script tries to reach the UI page and the app.
std::string isolatedPageHtml();

// Writes the picture the web page shows into the app home; its file URL.
std::string writeHomePicture();

// The navigation controller with the home screen at its root.
std::shared_ptr<ui::NavigationController> makeDemo();

}  // namespace demo
