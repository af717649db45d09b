#pragma once

// The companion app's home-screen quick actions: pairing another watch when
// the registry allows one more, and the internal ping.

#include <memory>
#include <vector>

#include "platform/ui/UXApplication.h"

inline constexpr const char ZEBPairWatchShortcutType[] = "com.orvane.Zizazi.PairWatchShortcut";
inline constexpr const char ZEBInternalPingShortcutType[] = "com.orvane.Zizazi.InternalPingShortcut";

class ZEBShortcutController : public KQObject {
    KQ_CLASS(ZEBShortcutController, KQObject)

public:
    static std::shared_ptr<ZEBShortcutController> sharedController();
    std::vector<std::shared_ptr<UXApplicationShortcutItem>> shortcutItems();
    // NO for a type it does not know.
    bool issueActionForShortcut(const UXApplicationShortcutItem& item);

protected:
    ZEBShortcutController() = default;
};
