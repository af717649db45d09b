#pragma once

// Who is on the other end of a connection. Filled in by the transport only
// (the kernel's credentials across processes, the hub in tests), never from
// anything the peer sends.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/KQValue.h"

struct KQPeerIdentity {
    int32_t pid = 0;
    uint32_t uid = 0;
    std::string executablePath;
    std::string bundleIdentifier;
    std::string codeSigningIdentifier;
    // The peer is an app extension rather than an app.
    bool isAppExtension = false;
    KQDictionary entitlements;
    // Across processes: the start time (clock ticks since boot) and a process
    // descriptor that becomes readable when that very process ends.
    uint64_t startTime = 0;
    std::shared_ptr<const int> processDescriptor;
    // The file the process ran when its identity was taken (0 and 0: not
    // checked); an exec to any other file ends what the identity allowed.
    uint64_t executableDevice = 0;
    uint64_t executableInode = 0;

    // The usual shape of a test client.
    static KQPeerIdentity withBundleIdentifier(std::string bundleIdentifier, KQDictionary entitlements = {},
                                               int32_t pid = 0) {
        KQPeerIdentity identity;
        identity.pid = pid;
        identity.bundleIdentifier = std::move(bundleIdentifier);
        identity.entitlements = std::move(entitlements);
        return identity;
    }

    // Nil when the peer does not hold it.
    KQValue valueForEntitlement(std::string_view name) const { return entitlements.get(std::string(name)); }
    // "a number whose bool value is YES": a string "YES" does not count.
    bool hasBooleanEntitlement(std::string_view name) const {
        KQValue v = valueForEntitlement(name);
        return v.isNumber() && v.boolValue();
    }
    // "holds the entitlement": present with any value.
    bool hasEntitlement(std::string_view name) const { return !valueForEntitlement(name).isNil(); }

    // "<pid> <executable or bundle identifier>", for logs.
    std::string description() const;
};
