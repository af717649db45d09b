#include "contacts-sync/ZNTValidationSyncObject.h"

#include "contacts-sync/ZNTContactsInterface.h"
#include "contacts-sync/ZNTFavorites.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/prefs/KQPreferences.h"
#include "sync-support/JYWLog.h"

std::shared_ptr<ZNTValidationSyncObject> ZNTValidationSyncObject::init() {
    auto census = std::shared_ptr<ZNTValidationSyncObject>(new ZNTValidationSyncObject());
    ZNTContactsInterface::sharedInstance()->accessSync([&](const PCContactStoreRef& store) {
        // The speed-dial list is a file of its own: counted even when the store cannot open.
        census->favorites_ = ZNTFavoritesSyncObject::favoritesCount();
        if (!store) return;
        KQErrorRef error;
        census->unified_ = store->unifiedContactCountWithError(&error).value_or(-1);
        auto everyRecord = PCContactFetchRequest::initWithKeysToFetch({});
        everyRecord->setUnifyResults(false);
        census->raw_ = store->contactCountForFetchRequestError(everyRecord, &error).value_or(-1);
    });
    return census;
}

std::shared_ptr<ZNTValidationSyncObject> ZNTValidationSyncObject::initWithCounts(int64_t raw, int64_t unified,
                                                                                 int64_t favorites) {
    auto census = std::shared_ptr<ZNTValidationSyncObject>(new ZNTValidationSyncObject());
    census->raw_ = raw;
    census->unified_ = unified;
    census->favorites_ = favorites;
    return census;
}

bool ZNTValidationSyncObject::validationEnabled() {
    // No targeted watch passes the build test: an absent build orders before nothing.
    if (const auto build = ZWTargetDeviceSystemBuildVersion()) {
        if (KQString::compareNumeric(build->substr(0, 3), ZNTValidationFirstBuild) < 0) return false;
    }
    if (!JYWLog::isInternalDevice()) return false;
    bool exists = false;
    const KQValue value =
        KQPreferences::sharedInstance()->valueForKey(ZNTContactsSyncDebugDomain, ZNTValidationEnabledKey, &exists);
    return !exists || value.boolValue();
}

std::optional<KQData> ZNTValidationSyncObject::createProtobufWithOptions(const KQDictionary&) {
    auto envelope = ZNTPBSyncObject::init();
    auto census = ZNTPBCountValidationObject::init();
    if (raw_ >= 0) census->setRawCount(raw_);
    if (unified_ >= 0) census->setUnifiedCount(unified_);
    if (favorites_ >= 0) census->setFavoritesCount(favorites_);
    census->setShowAlert(
        KQPreferences::sharedInstance()->boolForKey(ZNTContactsSyncDebugDomain, ZNTValidationAlertEnabledKey));
    envelope->setCountValidationObject(census);
    return finishEnvelope(*envelope);
}

bool ZNTValidationSyncObject::isEqual(const KQObject& other) const {
    const auto* census = dynamic_cast<const ZNTValidationSyncObject*>(&other);
    return census && census->raw_ == raw_ && census->unified_ == unified_ && census->favorites_ == favorites_;
}

std::string ZNTValidationSyncObject::description() const {
    return KQFormat("<%@:%p raw:%d unified:%d favorites:%d>", className(), static_cast<const void*>(this), raw_,
                    unified_, favorites_);
}
