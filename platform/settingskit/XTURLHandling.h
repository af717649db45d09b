#pragma once

// What settings pages adopt to be opened by URL and to come back to a saved
// position: the item split of a URL ("identifier#position"), the scroll
// position protocol, URL hand-over and whether a page may stay on screen
// while the app is suspended.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQValue.h"

inline constexpr const char XTURLObjectKey[] = "object";
inline constexpr const char XTURLOffsetValueKey[] = "offsetValue";
inline constexpr const char XTURLOffsetItemKey[] = "offsetItem";

// "identifier#position": "object" (before the first "#"), and for a
// position that reads whole as a number "offsetValue", else "offsetItem"
// (the name of a row to scroll to). No "#": the object alone.
KQDictionary ObjectAndOffsetForURLPair(std::string_view item);

// Percent-decoding that refuses a "%" without two hex digits after it and a
// result that is no UTF-8 text.
std::optional<std::string> XTStringByRemovingPercentEncoding(std::string_view text);

// Pages with a scroll position.
class XTViewControllerOffsetProtocol {
public:
    virtual ~XTViewControllerOffsetProtocol() = default;
    virtual double verticalContentOffset() = 0;
    virtual void setDesiredVerticalContentOffset(double offset) = 0;
    virtual void setDesiredVerticalContentOffsetItemNamed(const std::string& name) = 0;
};

// Pages that open their own sub-pages from a URL dictionary ("path" and the
// rest of the URL's entries).
class XTURLHandler {
public:
    virtual ~XTURLHandler() = default;
    // Whether the page implements prepareHandlingURL (the optional step).
    virtual bool respondsToPrepareHandlingURL() const { return false; }
    // NO declines the URL; *animatePush asks for a plain animated push.
    virtual bool prepareHandlingURLForSpecifierIDResourceDictionaryAnimatePush(const std::string& identifier,
                                                                               const KQDictionary& dictionary,
                                                                               bool* animatePush) {
        (void)identifier;
        (void)dictionary;
        (void)animatePush;
        return true;
    }
    virtual void handleURL(KQDictionary& dictionary) { (void)dictionary; }
};

// Pages that say whether they may stay shown when the app comes back from
// the suspended state; pages without it may not.
class XTSuspendedStateProtocol {
public:
    virtual ~XTSuspendedStateProtocol() = default;
    virtual bool canBeShownFromSuspendedState() = 0;
};

// Pages whose state the app restores.
class XTStateRestoration {
public:
    virtual ~XTStateRestoration() = default;
};
