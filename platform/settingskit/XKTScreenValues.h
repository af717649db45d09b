#pragma once

// Screen-dependent layout values of the companion settings kit: five values,
// one per class of phone screen, smallest first.

#include <array>
#include <cstdint>
#include <optional>

enum class XKTScreenClass : int {
    Compact = 0,   // up to 568 points tall
    Regular = 1,   // up to 667
    Plus = 2,      // up to 736
    Tall = 3,      // up to 812
    TallPlus = 4,  // taller
};

// From the main screen's height unless set.
XKTScreenClass XKTCurrentScreenClass();
// Tests and sessions pick a class; none goes back to the main screen's.
void XKTSetScreenClass(std::optional<XKTScreenClass> screenClass);

// The screen type: the screen class's number plus one (1 for up to 568 points … 5).
int64_t XKTCurrentScreenType();

double XKTScreenValueGetRelevantValue(const std::array<double, 5>& values);
// The same, or `zoomed` while the display is zoomed (XKTSetDisplayZoomed; off unless set).
double XKTScreenValueGetRelevantZoomValue(const std::array<double, 5>& values, double zoomed);
void XKTSetDisplayZoomed(bool zoomed);

// 1 left to right, 2 right to left: the application's reading direction.
int XTLocaleLanguageDirection();
