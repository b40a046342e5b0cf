#pragma once
// The account screens for the storyboard registry.
void registerAccountScreens();
