#pragma once
// Posted in the default notification centre when the system time zone
// changes (KQIntlTesting::setSystemTimeZoneName posts it too, as a change in
// the user's settings does) and when the wall clock jumps or a new day
// begins (UXApplication's significant time change posts it).
inline constexpr const char* KQSystemTimeZoneDidChangeNotification = "KQSystemTimeZoneDidChangeNotification";
inline constexpr const char* KQSignificantTimeChangeNotification = "KQSignificantTimeChangeNotification";
