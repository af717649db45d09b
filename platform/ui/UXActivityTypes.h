#pragma once

// The activity types a share sheet reports for its built-in services.

inline constexpr const char UXActivityTypeMessage[] = "com.kq.ui.activity.message";
inline constexpr const char UXActivityTypeMail[] = "com.kq.ui.activity.mail";
