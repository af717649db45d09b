#pragma once

// The carrier's voicemail notice: an info whose "url" is a notification
// string of "key=value" pairs joined by ";" (values percent-encoded). The
// pair under kVMNotificationNameKey names the notice.

#include <optional>
#include <string>

#include "platform/core/KQValue.h"

inline constexpr const char kVMNotificationNameKey[] = "name";
inline constexpr const char kVMNotificationStateKey[] = "state";
inline constexpr const char kVMNotificationLoginKey[] = "login";
inline constexpr const char kVMStateNotificationName[] = "State";
// Longest notification string read.
inline constexpr size_t kVMNotificationStringMaximumLength = 4096;

// None for text that is too long, has a pair without "=" or an empty key, or
// a bad percent escape.
std::optional<KQDictionary> VMCopyDictionaryForNotificationString(const std::string& text);

struct QTVoicemailInfoType {
    KQDictionary info;
    // The info's "url" when it is a string.
    std::optional<std::string> url() const;
};

struct QTVoicemailNotification {
    std::string name;
    KQDictionary userInfo;
};
