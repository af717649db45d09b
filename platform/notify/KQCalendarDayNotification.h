#pragma once
// Posted in the default notification centre when the calendar day of the
// device's time zone changes (the current locale's change is
// KQCurrentLocaleDidChangeNotification, intl/KQLocale.h).
inline constexpr const char* KQCalendarDayChangedNotification = "KQCalendarDayChangedNotification";
