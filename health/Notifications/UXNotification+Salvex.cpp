/*
 * Small readers for the health fields in a notification's user info, plus a one-line description
 * for logs.
 */
#include "health/Notifications/UXNotification+Salvex.h"

#include "platform/core/KQFormat.h"
#include "platform/stores/health/XJHealthApp.h"

KQDictionary qv_userInfo(const UXNotification& notification) { return notification.content.userInfo; }

int64_t qv_domain(const UXNotification& notification) {
    // The result does not tell whether a domain was present; code that must know tests the raw
    // value first.
    return qv_userInfo(notification).get(kXJNotificationsDomainKey).integerValue();
}

std::string qv_description(const UXNotification& notification) {
    const auto& content = notification.content;
    return KQFormat("<UXNotification identifier: %@, date: %@, title: %@, subtitle: %@, body: %@, category: %@, userInfo: %@>",
                    notification.identifier, notification.date.description(), content.title, content.subtitle, content.body,
                    content.categoryIdentifier, content.userInfo.description());
}

std::optional<KQURL> qv_url(const UXNotification& notification) {
    const KQValue value = qv_userInfo(notification).get(kXJNotificationsURLKey);
    // A missing value or one of another type gives no address, so only real strings reach the URL
    // parser.
    if (!value.isString()) return std::nullopt;
    return KQURL::URLWithString(value.stringValue());
}
