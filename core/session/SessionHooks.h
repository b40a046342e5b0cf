#pragma once
// How the libraries below the session report to it. They know nothing above themselves; the
// session installs these hooks at start-up (step 1 of the launch):
// - the transport's forced logout (a reply with "LoginState" 2): the user is logged out and told
//   so, and once the alert is answered the side menu logs out and the stolen login screen becomes
//   the window's root;
// - the transport's chunks: the mobile-data counter (QBLogHelper);
// - the transport's progress overlay: a HUD over the key window with the localized
//   "alertMessage", shown animated as the request starts and removed at once when it ends;
// - every screen's appearance: the page views of the usage reporter (QBAppStatistics), for
//   screens only, not for the containers that hold them;
// - the bank's failed patch reads and statements: the delegate's SqlErrorNumber.
// Each hook finds the application delegate when it runs, so installing again changes nothing and
// a test's fresh delegate is the one that hears. Main thread.
void installSessionHooks();
