#pragma once

// Posted on the default notification centre, with the application as object, after the application
// delegate has heard of a memory warning: screens that hold what they can rebuild let it go.
inline constexpr const char* UXApplicationDidReceiveMemoryWarningNotification =
    "UXApplicationDidReceiveMemoryWarningNotification";
