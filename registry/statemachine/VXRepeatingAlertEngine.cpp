#include "registry/statemachine/VXRepeatingAlertEngine.h"

#include <utility>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "registry/bluetooth/VXLocalizedStringForLanguages.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/notify/KQKelpra.h"
#include "platform/core/KQValue.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/store/VXOSTransaction.h"

namespace {

constexpr const char* kCountKey = "acknowledgementCount";
constexpr const char* kDateKey = "lastAcknowledgedDate";
constexpr const char* kZizazi = "com.orvane.Zizazi";
constexpr const char* kUnlockNotification = "com.orvane.plinthor.homescreenunlocked";

std::shared_ptr<KQPreferences> prefs() { return KQPreferences::sharedInstance(); }

template <class T>
std::shared_ptr<VXRepeatingAlertEngineItem> make(std::string name, std::vector<std::string> keys, int64_t max,
                                                 double interval) {
    return VXRepeatingAlertEngineItem::initWithNameStrings<T>(std::move(name), std::move(keys), max, interval);
}

struct EngineSlot {
    KQQueueRef outerQueue;
    std::shared_ptr<VXRepeatingAlertEngine> engine;
};

}  // namespace

// ---- item

void VXRepeatingAlertEngineItem::setUp(std::string name, std::vector<std::string> strings,
                                       int64_t maxAcknowledgementCount, double reoccuranceInterval) {
    name_ = std::move(name);
    strings_ = std::move(strings);
    max_ = maxAcknowledgementCount;
    interval_ = reoccuranceInterval;
    loadFromDefaults();
}

void VXRepeatingAlertEngineItem::saveToDefaults() {
    std::lock_guard lock(mutex_);
    saveLocked();
}

void VXRepeatingAlertEngineItem::saveLocked() {
    KQValue stored = prefs()->valueForKey(VXRepeatingAlertEngine::kDomain, VXRepeatingAlertEngine::kStatusKey);
    KQDictionary status = stored.isDictionary() ? stored.dictionaryValue() : KQDictionary();
    if (!enabled_) {
        if (!status.contains(name_)) return;
        status.remove(name_);
    } else {
        KQDictionary entry;
        entry.set(kCountKey, count_);
        entry.set(kDateKey, lastDate_ ? lastDate_->timeIntervalSinceReferenceDate() : 0.0);
        status.set(name_, entry);
    }
    prefs()->setValueForKey(VXRepeatingAlertEngine::kDomain, VXRepeatingAlertEngine::kStatusKey, status);
    prefs()->synchronize(VXRepeatingAlertEngine::kDomain);
}

void VXRepeatingAlertEngineItem::loadFromDefaults() {
    KQValue stored = prefs()->valueForKey(VXRepeatingAlertEngine::kDomain, VXRepeatingAlertEngine::kStatusKey);
    KQValue entry = stored.isDictionary() ? stored.dictionaryValue().get(name_) : KQValue();
    std::lock_guard lock(mutex_);
    enabled_ = entry.isDictionary();
    count_ = 0;
    lastDate_.reset();
    if (!enabled_) return;
    KQDictionary fields = entry.dictionaryValue();
    if (fields.get(kCountKey).isNumber()) count_ = fields.get(kCountKey).integerValue();
    // A date written as 0 reads as the reference date, long past.
    if (fields.get(kDateKey).isNumber())
        lastDate_ = KQDate::dateWithTimeIntervalSinceReferenceDate(fields.get(kDateKey).doubleValue());
}

bool VXRepeatingAlertEngineItem::shouldTriggerAlertNow() {
    std::lock_guard lock(mutex_);
    if (!enabled_ || count_ >= max_ || shown_ != 0) return false;
    return !lastDate_ ||
           lastDate_->timeIntervalSinceReferenceDate() + interval_ <= KQDate::now().timeIntervalSinceReferenceDate();
}

void VXRepeatingAlertEngineItem::presentAlertIfEnabled() {
    if (enabled()) presentAlert();
}

void VXRepeatingAlertEngineItem::resetState() {
    dismissAlert();
    std::lock_guard lock(mutex_);
    enabled_ = false;
    count_ = 0;
    lastDate_.reset();
    saveLocked();
}

std::string VXRepeatingAlertEngineItem::localizedString(size_t index) const {
    if (index >= strings_.size()) return {};
    auto bundle = VXRegistryPlatformBundle();
    if (!bundle) return strings_[index];
    std::string text =
        VXLocalizedStringForLanguages(strings_[index], "Localizable", bundle, KQBundle::preferredLanguages());
    return text.empty() ? strings_[index] : text;
}

bool VXRepeatingAlertEngineItem::presentAlert() {
    std::lock_guard lock(mutex_);
    if (shown_ != 0) return true;
    transaction_ = VXOSTransaction::transactionWithName("alert");
    KQLogDefault(vx_daemon_log(), "Displaying alert %@", name_);
    KQDictionary description{{KQUserNotificationAlertHeaderKey, localizedString(0)},
                             {KQUserNotificationAlertMessageKey, localizedString(1)},
                             {KQUserNotificationDefaultButtonTitleKey, localizedString(2)}};
    if (strings_.size() > 3) description.set(KQUserNotificationAlternateButtonTitleKey, localizedString(3));
    int32_t error = 0;
    auto alert = KQUserNotification::create(0, KQUserNotificationCautionAlertLevel, description, &error);
    if (!alert) {
        dismissAlert();
        KQLogError(vx_daemon_log(), "Failed to create alert %@ error #%d", name_, error);
        return false;
    }
    alert_ = alert;
    shown_ = ++generation_;
    std::weak_ptr<VXRepeatingAlertEngineItem> weak =
        std::static_pointer_cast<VXRepeatingAlertEngineItem>(shared_from_this());
    uint64_t shown = shown_;
    alert->setResponseHandler([weak, shown](uint32_t flags) {
        if (auto self = weak.lock()) self->alertResponseWithResponseFlags(flags, shown);
    });
    return true;
}

void VXRepeatingAlertEngineItem::dismissAlert() {
    std::shared_ptr<KQUserNotification> alert;
    std::shared_ptr<VXOSTransaction> transaction;
    {
        std::lock_guard lock(mutex_);
        shown_ = 0;
        alert = std::exchange(alert_, nullptr);
        transaction = std::exchange(transaction_, nullptr);
    }
    if (alert) alert->cancel();
}

void VXRepeatingAlertEngineItem::alertResponseWithResponseFlags(uint32_t flags, uint64_t shown) {
    {
        std::lock_guard lock(mutex_);
        if (shown_ == 0 || shown_ != shown) return;
    }
    dismissAlert();
    recordButtonPress(flags & KQUserNotificationButtonMask);
}

void VXRepeatingAlertEngineItem::recordButtonPress(uint32_t button) {
    if (button == 0) {
        KQLogDefault(vx_daemon_log(), "Alert %@ response- Default button", name_);
        logAcknowledgement();
        defaultButtonWasPressed();
    } else if (button == 1) {
        KQLogDefault(vx_daemon_log(), "Alert %@ response- Alternate button", name_);
        logAcknowledgement();
        alternateButtonWasPressed();
    } else {
        KQLogDefault(vx_daemon_log(), "Alert %@ response- unknown response type", name_);
    }
}

void VXRepeatingAlertEngineItem::logAcknowledgement() {
    std::lock_guard lock(mutex_);
    ++count_;
    lastDate_ = KQDate::now();
    saveLocked();
}

void VXRepeatingAlertEngineItem::setEnabled(bool enabled) {
    {
        std::lock_guard lock(mutex_);
        enabled_ = enabled;
        saveLocked();
    }
    if (!enabled) dismissAlert();
}

bool VXRepeatingAlertEngineItem::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

int64_t VXRepeatingAlertEngineItem::acknowledgementCount() const {
    std::lock_guard lock(mutex_);
    return count_;
}

std::optional<KQDate> VXRepeatingAlertEngineItem::lastAcknowledgedDate() const {
    std::lock_guard lock(mutex_);
    return lastDate_;
}

bool VXRepeatingAlertEngineItem::isShown() const {
    std::lock_guard lock(mutex_);
    return shown_ != 0;
}

// ---- button actions

void VXRepeatingAlertEngineItemLaunchZizazi::launchZizazi(const char* urlFormat) {
    KQDictionary options;
    options.set(KQOpenApplicationOptionPayloadURL, KQFormat(urlFormat, VXPairedDeviceRegistryLaunchedByVeskaRegistryD));
    options.set(KQOpenApplicationOptionPayloadURLIsSensitive, true);
    KQApplicationLauncher::openApplication(kZizazi, options, nullptr);
}

void VXRepeatingAlertEngineItemLaunchZizazi::defaultButtonWasPressed() { launchZizazi("zizazi://launchedBy=%@"); }

void VXRepeatingAlertEngineItemLaunchZizaziToFaceGallery::defaultButtonWasPressed() {
    launchZizazi("facegallery://launchedBy=%@");
}

void VXRepeatingAlertEngineItemLaunchZizaziToFaceGallery::alternateButtonWasPressed() {
    prefs()->setValueForKey(kZizazi, "kShouldJumpToFaceGalleryKey", true);
    prefs()->synchronize(kZizazi);
}

void VXRepeatingAlertEngineItemMigrationFailed::defaultButtonWasPressed() {
    auto engine = VXRepeatingAlertEngine::sharedInstance();
    if (!engine) return;
    engine->queue()->async([engine] {
        if (auto migrator = engine->phoneMigrator())
            migrator->setMigrationConsentForDeviceIDCompletion(true, std::nullopt, nullptr);
        else
            KQLogError(vx_daemon_log(), "No phone migrator to retry migration");
    });
}

// ---- engine

std::shared_ptr<VXRepeatingAlertEngine> VXRepeatingAlertEngine::sharedInstanceWithQueue(KQQueueRef queue) {
    return KQShared<EngineSlot>::get([&] {
               auto slot = std::make_shared<EngineSlot>();
               slot->outerQueue = queue;
               slot->engine = std::shared_ptr<VXRepeatingAlertEngine>(new VXRepeatingAlertEngine());
               slot->engine->outerQueue_ = queue;
               slot->engine->initBase();
               return slot;
           })
        ->engine;
}

std::shared_ptr<VXRepeatingAlertEngine> VXRepeatingAlertEngine::sharedInstance() {
    auto slot = KQShared<EngineSlot>::peek();
    return slot ? slot->engine : nullptr;
}

void VXRepeatingAlertEngine::initBase() {
    KQQueueAttributes attributes = KQQueueAttributes::autoreleasing();
    attributes.qos = KQQoS::UserInitiated;
    queue_ = KQQueue::serial("com.orvane.VeskaRegistry.repeatingAlertEngine", attributes);
    items_ = createAlertItemDictionary();
}

std::map<std::string, std::shared_ptr<VXRepeatingAlertEngineItem>> VXRepeatingAlertEngine::createAlertItemDictionary() {
    using Make = std::shared_ptr<VXRepeatingAlertEngineItem> (*)(std::string, std::vector<std::string>, int64_t, double);
    struct Row {
        Make make;
        const char* name;
        std::vector<std::string> keys;
        int64_t max;
        double interval;
    };
    const Row rows[] = {
        {make<VXRepeatingAlertEngineItemLaunchZizazi>, "PairedWatchIsIncompatible",
         {"PAIRED_WATCH_IS_INCOMPATIBLE_ALERT_HEADER", "PAIRED_WATCH_IS_INCOMPATIBLE_ALERT_MESSAGE",
          "PAIRED_WATCH_IS_INCOMPATIBLE_ALERT_RUN_ZIZAZI_BUTTON", "PAIRED_WATCH_IS_INCOMPATIBLE_ALERT_DISMISS_BUTTON"},
         5, 28800},
        {make<VXRepeatingAlertEngineItem>, "PairedWatchWasUpdated",
         {"PAIRED_WATCH_WAS_UPDATED_ALERT_HEADER", "PAIRED_WATCH_WAS_UPDATED_ALERT_MESSAGE",
          "PAIRED_WATCH_WAS_UPDATED_ALERT_DISMISS_BUTTOM"},
         1, 60},
        {make<VXRepeatingAlertEngineItemLaunchZizaziToFaceGallery>, "PairedWatchWasUpdatedCheckoutFaceGallery",
         {"PAIRED_WATCH_WAS_UPDATED_VISIT_GALLERY_ALERT_HEADER", "PAIRED_WATCH_WAS_UPDATED_VISIT_GALLERY_ALERT_MESSAGE",
          "PAIRED_WATCH_WAS_UPDATED_VISIT_GALLERY_ALERT_VISIT_BUTTON",
          "PAIRED_WATCH_WAS_UPDATED_VISIT_GALLERY_ALERT_DISMISS_BUTTON"},
         1, 60},
        {make<VXRepeatingAlertEngineItemWatchDidNotReset>, "RepeatingAlertPairedWatchDidNotReset",
         {"WATCH_DID_NOT_UNPAIR_HEADER", "WATCH_DID_NOT_UNPAIR_MESSAGE", "WATCH_DID_NOT_UNPAIR_BUTTON"}, 1, 60},
        {make<VXRepeatingAlertEngineItemMigrationFailed>, "MigrationFailed",
         {"MIGRATION_FAILED_HEADER", "MIGRATION_FAILED_MESSAGE", "MIGRATION_FAILED_RETRY_BUTTON",
          "MIGRATION_FAILED_OK_BUTTON"},
         1, 60},
        {make<VXRepeatingAlertEngineItemMigrationFailedPermanentlyForThisWatch>, "MigrationFailedPermanentlyForThisWatch",
         {"MIGRATION_FAILED_PERMANENTLY_HEADER", "MIGRATION_FAILED_PERMANENTLY_MESSAGE",
          "MIGRATION_FAILED_PERMANENTLY_RUN_ZIZAZI_BUTTON", "MIGRATION_FAILED_PERMANENTLY_OK_BUTTON"},
         1, 60},
        {make<VXRepeatingAlertEngineItemMigrationSamePhone>, "SamePhone",
         {"SAME_PHONE_MIGRATION_ALERT_HEADER", "SAME_PHONE_MIGRATION_ALERT_MESSAGE",
          "SAME_PHONE_MIGRATION_ALERT_OK_BUTTON"},
         1, 60},
        {make<VXRepeatingAlertEngineStandAloneMode>, "StandAloneMode",
         {"STAND_ALONE_MODE_ALERT_HEADER", "STAND_ALONE_MODE_ALERT_MESSAGE", "STAND_ALONE_MODE_THANKS_BUTTON"}, 1, 60},
    };
    std::map<std::string, std::shared_ptr<VXRepeatingAlertEngineItem>> items;
    for (const Row& row : rows)
        items[row.name] = row.make(row.name, row.keys, row.max, row.interval);
    return items;
}

KQQueueRef VXRepeatingAlertEngine::queue() const { return outerQueue_; }

std::shared_ptr<VXRepeatingAlertEngineItem> VXRepeatingAlertEngine::item(const std::string& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

void VXRepeatingAlertEngine::setEnabledWithName(bool enabled, const std::string& name) {
    auto target = item(name);
    queue_->async([target, enabled, name] {
        if (!target || target->enabled() == enabled) return;
        KQLogDefault(vx_daemon_log(), "%@ alert %@", enabled ? "Enabling" : "Disabling", name);
        target->setEnabled(enabled);
    });
}

void VXRepeatingAlertEngine::presentAlertsIfNeeded() {
    auto self = std::static_pointer_cast<VXRepeatingAlertEngine>(shared_from_this());
    queue_->async([self] { self->_presentAlertsIfNeeded(); });
}

void VXRepeatingAlertEngine::_presentAlertsIfNeeded() {
    for (auto& [name, entry] : items_)
        if (entry->shouldTriggerAlertNow()) entry->presentAlertIfEnabled();
}

void VXRepeatingAlertEngine::presentAlertIfEnabledWithName(const std::string& name) {
    auto target = item(name);
    queue_->async([target] {
        if (target) target->presentAlertIfEnabled();
    });
}

void VXRepeatingAlertEngine::resetStateForAlertWithName(const std::string& name) {
    KQLogDefault(vx_daemon_log(), "Resetting alert %@", name);
    auto target = item(name);
    queue_->async([target] {
        if (target) target->resetState();
    });
}

void VXRepeatingAlertEngine::sigTerm() {
    for (auto& [name, entry] : items_) entry->dismissAlert();
}

bool VXRepeatingAlertEngine::registerForNotifications() {
    std::lock_guard lock(mutex_);
    if (notifyToken_ != -1) return true;
    std::weak_ptr<VXRepeatingAlertEngine> weak = std::static_pointer_cast<VXRepeatingAlertEngine>(shared_from_this());
    notifyToken_ = KQKelpra::registerDispatch(kUnlockNotification, queue_, [weak](int) {
        if (auto engine = weak.lock()) engine->presentAlertsIfNeeded();
    });
    if (notifyToken_ == -1)
        KQLogError(vx_daemon_log(), "Failed to register block and get notify token for %@", kUnlockNotification);
    return notifyToken_ != -1;
}

void VXRepeatingAlertEngine::resume() {
    registerForNotifications();
    auto self = std::static_pointer_cast<VXRepeatingAlertEngine>(shared_from_this());
    outerQueue_->async([self] { self->presentAlertsIfNeeded(); });
}

void VXRepeatingAlertEngine::setPhoneMigrator(std::weak_ptr<VXRepeatingAlertMigrator> migrator) {
    std::lock_guard lock(mutex_);
    migrator_ = std::move(migrator);
}

std::shared_ptr<VXRepeatingAlertMigrator> VXRepeatingAlertEngine::phoneMigrator() const {
    std::lock_guard lock(mutex_);
    return migrator_.lock();
}
