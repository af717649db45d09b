/*
 * Supplies the framework's errors, session type names, file locations, preference lookups and log
 * handles. The two paths go through KQRoot::resolve at each call. The readers of the service map
 * and the preferred ordering tolerate badly shaped data by returning less, not by reporting an
 * error.
 */
#include "platform/kits/twinsync/XTYDefines.h"

#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"

namespace {
constexpr const char* kClientListDirectory = "/System/Share/TwinSync/Clients";
constexpr const char* kActivityServiceMap = "/System/Share/TwinSync/activity-service.plist";
}

KQErrorRef XTYErrorForCode(int64_t code) {
    const char* text = "Unknown paired sync error";
    switch (code) {
        case XTYErrorTimedOut: text = "The sync client timed out"; break;
        case XTYErrorMissingEntitlement: text = "The client is missing an entitlement"; break;
        case XTYErrorTimedOutAfterDropout: text = "The sync client timed out after the watch link dropped"; break;
        case XTYErrorFailedWithoutReason: text = "The sync client failed without giving an error"; break;
        // Other codes keep the general text, but the error still carries the number: code 5 gives
        // "Unknown paired sync error" with code 5.
        default: break;
    }
    return KQError::make(XTYErrorDomain, code, {{KQLocalizedDescriptionKey, text}});
}

std::string KQStringfromXTYSyncSessionType(XTYSyncSessionType type) {
    switch (type) {
        case XTYSyncSessionType::Initial: return "Initial";
        case XTYSyncSessionType::Reunion: return "Reunion";
        case XTYSyncSessionType::Migration: return "Migration";
    }
    // Reached when the value matches no enumerator, such as one cast from a received integer: 7
    // gives "Unknown (7)".
    return "Unknown (" + std::to_string(static_cast<uint64_t>(type)) + ")";
}

std::string XTYGetClientListDirectory() { return KQRoot::resolve(kClientListDirectory); }

std::string XTYActivityServiceMapPath() { return KQRoot::resolve(kActivityServiceMap); }

KQDictionary XTYCopyActivityServiceMap() {
    KQValue resource = KQPlist::read(XTYActivityServiceMapPath());
    // If the file's top level or its inner value is not a dictionary, the result is an empty map.
    KQValue map = resource.isDictionary() ? resource.dictionaryValue().get("activity-service") : KQValue();
    return map.isDictionary() ? map.dictionaryValue() : KQDictionary();
}

KQArray XTYGetPreferredActivityOrdering() {
    KQValue value = KQPreferences::sharedInstance()->valueForKey(XTYTwinSyncDomainName, "preferredActivityOrdering");
    KQArray labels;
    for (const auto& label : value.arrayValue()) {
        // Entries that are not strings are skipped and the rest keep their order: "a", 3, "b"
        // gives "a", "b".
        if (label.isString()) labels.add(label);
    }
    return labels;
}

const KQLogHandle& XTYLogFacility() {
    // Created on the first call and then reused; initialization of a local static is thread-safe,
    // and the returned reference stays valid while the program runs.
    static const KQLogHandle handle = KQLogCreate("com.orvane.twinsync", "framework");
    return handle;
}

const KQLogHandle& XTYDaemonLogFacility() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.twinsync", "daemon");
    return handle;
}
