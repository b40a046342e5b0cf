#pragma once
// The account screens for the storyboard registry: "login" (LoginViewController) and the
// registration, recovery and personal-centre screens.
void registerAccountScreens();
