#pragma once

// A web-browsing activity: one handed to an app to open a web page address
// it claims. The address rides in the activity's user info under a key of
// its own, so the activity's layout is that of every other activity.

#include <optional>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/ui/UXUserActivity.h"

inline constexpr const char UXUserActivityTypeBrowsingWeb[] = "UXUserActivityTypeBrowsingWeb";
// User-info key of the web page address, as text.
inline constexpr const char UXUserActivityWebpageURLKey[] = "UXUserActivityWebpageURL";

inline UXUserActivity UXMakeBrowsingWebActivity(const KQURL& webpageURL) {
    KQDictionary info;
    info.set(UXUserActivityWebpageURLKey, KQValue(webpageURL.absoluteString()));
    return UXUserActivity(UXUserActivityTypeBrowsingWeb, info);
}

// None when the activity carries no address or one that is not a URL.
inline std::optional<KQURL> UXUserActivityWebpageURL(const UXUserActivity& activity) {
    const std::string text = activity.userInfo.get(UXUserActivityWebpageURLKey).stringValue();
    return KQURL::URLWithString(text);
}
