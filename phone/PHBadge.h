#pragma once

// A tab's badge: a count, exact or only a lower bound; its text on a tab
// item; and the announcement that a tab controller's badge changed.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"

struct PHBadge {
    bool exact = true;
    uint64_t count = 0;
    friend bool operator==(const PHBadge&, const PHBadge&) = default;
};

inline constexpr PHBadge PHBadgeZero{true, 0};
// The largest count shown; above it a badge reads as zero.
inline constexpr uint64_t PHBadgeLargestShownCount = 2147483646;

inline constexpr const char PHBadgeChangedNotification[] = "com.orvane.callwright.BadgeChanged";
inline constexpr const char PHRootViewControllerApplicationBadgeChangedNotification[] =
    "com.orvane.callwright.RootViewControllerApplicationBadgeChanged";
inline constexpr const char PHBadgeChangedInvalidObjectException[] = "PhoneBadgeChanged called with invalid object";

// What a tab controller answers for its tab's badge (its class's cache).
class PhoneBadgeable {
public:
    virtual ~PhoneBadgeable() = default;
    virtual PHBadge badge() const = 0;
};

// Wrapping count; exact only when both are.
PHBadge PHBadgeAdd(PHBadge a, PHBadge b);
// None for an exact zero, " " for an inexact zero, else the count in the
// locale's digits (through the application's number formatter), with "+"
// when not exact. Counts above the largest shown one warn and read as zero.
std::optional<std::string> PHBadgeString(bool exact, uint64_t count);
// Posts PHBadgeChangedNotification with the object when it answers a
// badge; otherwise raises PHBadgeChangedInvalidObjectException.
void PhoneBadgeChanged(const KQObject* object);
