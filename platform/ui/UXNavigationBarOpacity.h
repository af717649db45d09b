#pragma once

// How much of the navigation bar's background shows, 0 (none: the page
// behind shows through) to 1 (all, the default), kept beside each bar.

#include "platform/ui/UXScrollView.h"

// Clamped to 0...1.
void UXNavigationBarSetBackgroundOpacity(const UXNavigationBar& bar, double opacity);
double UXNavigationBarBackgroundOpacity(const UXNavigationBar& bar);
