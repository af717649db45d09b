#pragma once

// Loads and saves the device history and the secure property store. Each
// save is one atomic replace; the history has no file protection (it is
// read before the first unlock), the secure properties are protected until
// the first unlock. A file that cannot be decoded is reported (log line and
// error), never raised.

#include <memory>

#include "platform/core/KQError.h"
#include "platform/kits/registry/VXDeviceCollectionHistory.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"

class VXDataFileHistoryHelpers {
public:
    static bool archiveDeviceHistory(const std::shared_ptr<const VXDeviceCollectionHistory>& history, KQErrorRef* error = nullptr);
    // Nullptr without error when there is no file; with one when it is
    // unreadable or corrupt.
    static std::shared_ptr<VXDeviceCollectionHistory> unarchiveDeviceHistory(KQErrorRef* error = nullptr);

    static bool archiveSecureProperties(const std::shared_ptr<const VXSecureDevicePropertyStore>& store, KQErrorRef* error = nullptr);
    static std::shared_ptr<VXSecureDevicePropertyStore> unarchiveSecureProperties(KQErrorRef* error = nullptr);

    // Moves a corrupt file aside ("<path>.corrupt") so a fresh save does not
    // destroy what might still be recovered by hand.
    static bool moveAsideCorruptFile(const std::string& path);
};
