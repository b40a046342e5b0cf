#pragma once
// The account screens for the storyboard registry: "login" (LoginViewController).
void registerAccountScreens();
