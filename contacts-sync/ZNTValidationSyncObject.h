#pragma once

// A census of the phone's contact counts, sent to the watch at the end of a
// sending session on internal builds so it can compare them with its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "contacts-sync/ZNTSyncObject.h"

inline constexpr const char ZNTContactsSyncDebugDomain[] = "com.orvane.Zizazi.ContactsSyncDebug";
inline constexpr const char ZNTValidationEnabledKey[] = "cvEnabled";
inline constexpr const char ZNTValidationAlertEnabledKey[] = "cvAlertEnabled";
// Watches from this build on compare censuses.
inline constexpr const char ZNTValidationFirstBuild[] = "16R";

class ZNTValidationSyncObject : public ZNTSyncObject {
    KQ_CLASS(ZNTValidationSyncObject, ZNTSyncObject)

public:
    // Takes the census now, on the contacts interface's queue (never call it from there).
    static std::shared_ptr<ZNTValidationSyncObject> init();
    // A census of given counts (-1: not available).
    static std::shared_ptr<ZNTValidationSyncObject> initWithCounts(int64_t raw, int64_t unified, int64_t favorites);

    // Whether sending sessions take and send censuses.
    static bool validationEnabled();

    std::string objectIdentifier() const override { return "NYET"; }
    int32_t changeType() const override { return 2; }
    std::optional<KQData> createProtobufWithOptions(const KQDictionary& options) override;
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

    int64_t rawContactCount() const { return raw_; }
    int64_t unifiedContactCount() const { return unified_; }
    int64_t favoritesCount() const { return favorites_; }

protected:
    ZNTValidationSyncObject() = default;

private:
    int64_t raw_ = -1;
    int64_t unified_ = -1;
    int64_t favorites_ = -1;
};
using ZNTValidationSyncObjectRef = std::shared_ptr<ZNTValidationSyncObject>;
