#pragma once

// The watch phone shared utilities of the watch-phone kit: device facts, an
// experiment switch, key building, call disconnect reason texts, a tick
// conversion, array filtering, idle-time blocks on the main run loop and
// debouncing. The phone pane and the daemons link the kit; its C entries
// (KQ_BUNDLE_EXPORT) are found through the pane's bundle as well.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/KQBundleExport.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQSelector.h"
#include "platform/core/KQValue.h"
#include "platform/log/KQLog.h"

class KQBundle;

extern "C" {
KQ_BUNDLE_EXPORT extern const char VESKAPHONE_APPLICATION_BUNDLE_ID[];
KQ_BUNDLE_EXPORT extern const char PreferencesWiFiCallingSettingsURLString[];

KQ_BUNDLE_EXPORT bool QOFIsDebugBuild();
KQ_BUNDLE_EXPORT bool QOFDeviceOSIsInternalInstall();
KQ_BUNDLE_EXPORT bool QOFDeviceHasBaseband();
KQ_BUNDLE_EXPORT bool QOFIsRoamlyEnabled();
KQ_BUNDLE_EXPORT void QOFDeriveProgramName(const char* path);
KQ_BUNDLE_EXPORT int64_t QOFSharedUtilitiesLocaleHaptic();
KQ_BUNDLE_EXPORT int64_t QOFSharedUtilitiesLocaleHapticDucked();
// A static text; never null.
KQ_BUNDLE_EXPORT const char* KQStringFromWXCallDisconnectedReason(uint32_t reason);
KQ_BUNDLE_EXPORT double host_ticks_elapsed_to_seconds(int64_t ticks);
}

// The bundle's own C++ face.
KQLogHandle qof_general_log();
// The stored program name (empty until QOFDeriveProgramName).
std::string QOFProgramName();
// `key` + "_WLAN" on a device answering "wapi", else + "_WIFI".
std::string QOFWiFiStringKey(const std::string& key);
// "<string>.<BuildVersion or unknown>."
std::string QOFSharedUtilitiesAppendBuildVersion(const std::string& string);
// At once on the main thread, else queued on the main queue.
void qof_ensure_on_main_queue(std::function<void()> block);
// The bundle "com.orvane.DialZizaziSettings" (looked up once).
std::shared_ptr<KQBundle> QOFBSFrameworkBundle();

// KQString(Uppercasing)
std::string qof_localizedUppercaseString(const std::string& text);

// KQArray(Filtering)
KQValue qof_max(const KQArray& array, const std::function<bool(const KQValue& element, const KQValue& kept)>& block);
KQArray qof_objectsPassingTest(const KQArray& array, const std::function<bool(const KQValue&)>& test);
KQValue qof_firstObjectPassingTest(const KQArray& array, const std::function<bool(const KQValue&)>& test);
bool qof_hasObjectPassingTest(const KQArray& array, const std::function<bool(const KQValue&)>& test);
KQArray qof_map(const KQArray& array, const std::function<KQValue(const KQValue&)>& block);

// KQObject(QOFIdleTime): one block per idle period of the main run loop, in order.
void performBlockAtIdle(std::function<void()> block);
void QOFRequestIdleTimeNotification();
void _QOFIdleTimeNotification();
inline constexpr const char QOFIdleNotification[] = "QOFIdleNotification";

// KQObject(Debounce): only the last call within `delay` performs the selector (with a nil argument).
void qof_debounce(const std::shared_ptr<KQObject>& receiver, const KQSelector& selector, double delay);

// Drops the once-made values (tests only).
void _QOFSharedUtilitiesResetForTesting();
