#pragma once

// Test face of keychain-sync views.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/KQError.h"

struct KQKeychainSyncQueryRecord {
    std::string view;
    int32_t action;
    double uptime;  // when the query began, on the uptime clock
};

class KQKeychainSyncTesting {
public:
    // Views start as KQKeychainSyncViewStatusNotMember.
    static void setViewStatus(const std::string& view, int32_t status);
    // Posts the membership-changed notification.
    static void postViewMembershipChanged();
    // Each query takes this long (uptime clock) before it answers, like a
    // busy service; 0 answers at once.
    static void setQueryDuration(double seconds);
    // The next `count` queries fail with `error`.
    static void failNextQueries(int count, KQErrorRef error);
    static std::vector<KQKeychainSyncQueryRecord> queries();
    static void reset();
};
