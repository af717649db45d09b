#pragma once

// Puts the workout detail screen into the history's day screen: a tapped
// workout row opens it through the day screen's makers. This installs that
// maker while keeping the ones the awards set. Called once by the app at
// launch.

void QYInstallWorkoutDetailInActivityDayView();
