#pragma once

// The icon daemon's per-pairing icon cache: icon data (bitmap-file bytes) by
// bundle ID and icon variant, kept under a pairing store path in
// "<store>/com.orvane.private.veskaiconferry/Icons", so that removing the
// pairing's icon folder drops them. Bundle IDs become file names only as
// reverse-DNS text (ZUKIsValidBundleID); any other is refused and logged.
// Safe from any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// The per-pairing folder of the icon daemon, under a pairing store path.
inline constexpr const char ZUKPairingFolderName[] = "com.orvane.private.veskaiconferry";

// Letters, digits, '-' and '_' in dot-separated non-empty labels, at most
// 255 characters: what can name a file without escaping its folder.
bool ZUKIsValidBundleID(const std::string& bundleID);

class ZUKResourceCache : public KQObject {
    KQ_CLASS(ZUKResourceCache, KQObject)

public:
    static std::shared_ptr<ZUKResourceCache> sharedInstance();

    // Nothing when none is stored (or the bundle ID is invalid).
    std::optional<KQData> iconForIconVariantInBundleIDWithPairedDeviceStorePath(int64_t variant,
                                                                                const std::string& bundleID,
                                                                                const std::string& storePath);
    // False when the bundle ID is invalid, the data empty or the write failed.
    bool setIconForIconVariantInBundleIDWithPairedDeviceStorePath(const KQData& icon, int64_t variant,
                                                                  const std::string& bundleID,
                                                                  const std::string& storePath);
    // Drops every icon of that pairing.
    void invalidatePairedDevice(const std::string& storePath);

protected:
    ZUKResourceCache() = default;

private:
    std::mutex mutex_;  // one writer or reader of the folders at a time
};
