#pragma once

// Reading a delivered notification's user info through the health
// framework's domain and URL keys.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/ui/UXUserNotificationCenter.h"

KQDictionary qv_userInfo(const UXNotification& notification);
// 0 (emergency SOS) when absent: routing reads the raw value instead.
int64_t qv_domain(const UXNotification& notification);
// None when absent or not a URL.
std::optional<KQURL> qv_url(const UXNotification& notification);
// What a log line says of a notification: its identifier, date and content.
std::string qv_description(const UXNotification& notification);
