#pragma once

// Puts the award strip and the award detail into the history's day screen:
// the day screen makes them through its screen makers, and this installs
// the two makers while keeping the one it has for workouts. Called once by
// the app at launch.

void QYInstallAwardScreensInActivityDayView();
