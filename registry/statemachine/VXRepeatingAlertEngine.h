#pragma once

// Named alerts that keep coming back until the user has acknowledged them a
// set number of times. The enabled state and the acknowledgements live in
// "alertStatus" of "com.orvane.VeskaRegistry", so they survive restarts.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQUserAlert.h"

class VXOSTransaction;

class VXRepeatingAlertEngineItem : public KQObject {
    KQ_CLASS(VXRepeatingAlertEngineItem, KQObject)

public:
    template <class T = VXRepeatingAlertEngineItem>
    static std::shared_ptr<T> initWithNameStrings(std::string name, std::vector<std::string> strings,
                                                  int64_t maxAcknowledgementCount, double reoccuranceInterval) {
        auto item = std::shared_ptr<T>(new T());
        item->setUp(std::move(name), std::move(strings), maxAcknowledgementCount, reoccuranceInterval);
        return item;
    }
    void setUp(std::string name,
               std::vector<std::string> strings, int64_t maxAcknowledgementCount, double reoccuranceInterval);

    void saveToDefaults();
    void loadFromDefaults();
    bool shouldTriggerAlertNow();
    void presentAlertIfEnabled();
    void resetState();
    std::string localizedString(size_t index) const;
    bool presentAlert();
    void dismissAlert();
    void alertResponseWithResponseFlags(uint32_t flags, uint64_t shown);
    void recordButtonPress(uint32_t button);
    void logAcknowledgement();
    virtual void defaultButtonWasPressed() {}
    virtual void alternateButtonWasPressed() {}
    void setEnabled(bool enabled);

    const std::string& name() const { return name_; }
    const std::vector<std::string>& strings() const { return strings_; }
    int64_t maxAcknowledgementCount() const { return max_; }
    double reoccuranceInterval() const { return interval_; }
    bool enabled() const;
    int64_t acknowledgementCount() const;
    std::optional<KQDate> lastAcknowledgedDate() const;
    bool isShown() const;

public:
    VXRepeatingAlertEngineItem() = default;  // made through initWithNameStrings

private:
    void saveLocked();

    std::string name_;
    std::vector<std::string> strings_;
    int64_t max_ = 0;
    double interval_ = 0;
    mutable std::recursive_mutex mutex_;  // item state; the response and the due test never interleave
    bool enabled_ = false;
    int64_t count_ = 0;
    std::optional<KQDate> lastDate_;
    uint64_t shown_ = 0;  // generation of the dialog on screen; 0: none
    uint64_t generation_ = 0;
    std::shared_ptr<KQUserNotification> alert_;     // the dialog on screen
    std::shared_ptr<VXOSTransaction> transaction_;  // "alert", held while a dialog is on screen
};

class VXRepeatingAlertEngineItemWatchDidNotReset : public VXRepeatingAlertEngineItem {
    KQ_CLASS(VXRepeatingAlertEngineItemWatchDidNotReset, VXRepeatingAlertEngineItem)

public:
    VXRepeatingAlertEngineItemWatchDidNotReset() = default;  // made through initWithNameStrings
};

class VXRepeatingAlertEngineItemMigrationSamePhone : public VXRepeatingAlertEngineItem {
    KQ_CLASS(VXRepeatingAlertEngineItemMigrationSamePhone, VXRepeatingAlertEngineItem)

public:
    VXRepeatingAlertEngineItemMigrationSamePhone() = default;  // made through initWithNameStrings
};

class VXRepeatingAlertEngineStandAloneMode : public VXRepeatingAlertEngineItem {
    KQ_CLASS(VXRepeatingAlertEngineStandAloneMode, VXRepeatingAlertEngineItem)

public:
    VXRepeatingAlertEngineStandAloneMode() = default;  // made through initWithNameStrings
};

// Opens the companion app with a launch URL ("%@" gets the launched-by constant).
class VXRepeatingAlertEngineItemLaunchZizazi : public VXRepeatingAlertEngineItem {
    KQ_CLASS(VXRepeatingAlertEngineItemLaunchZizazi, VXRepeatingAlertEngineItem)

public:
    void defaultButtonWasPressed() override;

public:
    VXRepeatingAlertEngineItemLaunchZizazi() = default;  // made through initWithNameStrings

protected:
    static void launchZizazi(const char* urlFormat);
};

class VXRepeatingAlertEngineItemMigrationFailedPermanentlyForThisWatch : public VXRepeatingAlertEngineItemLaunchZizazi {
    KQ_CLASS(VXRepeatingAlertEngineItemMigrationFailedPermanentlyForThisWatch, VXRepeatingAlertEngineItemLaunchZizazi)

public:
    VXRepeatingAlertEngineItemMigrationFailedPermanentlyForThisWatch() = default;  // made through initWithNameStrings

};

class VXRepeatingAlertEngineItemLaunchZizaziToFaceGallery : public VXRepeatingAlertEngineItemLaunchZizazi {
    KQ_CLASS(VXRepeatingAlertEngineItemLaunchZizaziToFaceGallery, VXRepeatingAlertEngineItemLaunchZizazi)

public:
    void defaultButtonWasPressed() override;
    void alternateButtonWasPressed() override;

public:
    VXRepeatingAlertEngineItemLaunchZizaziToFaceGallery() = default;  // made through initWithNameStrings

};

// The daemon's phone migrator as the retry button needs it; none (every watch) as the device.
class VXRepeatingAlertMigrator {
public:
    virtual ~VXRepeatingAlertMigrator() = default;
    virtual void setMigrationConsentForDeviceIDCompletion(bool consent, const std::optional<KQUUID>& deviceID,
                                                          std::function<void(KQErrorRef)> completion) = 0;
};

class VXRepeatingAlertEngineItemMigrationFailed : public VXRepeatingAlertEngineItem {
    KQ_CLASS(VXRepeatingAlertEngineItemMigrationFailed, VXRepeatingAlertEngineItem)

public:
    void defaultButtonWasPressed() override;

public:
    VXRepeatingAlertEngineItemMigrationFailed() = default;  // made through initWithNameStrings

};

class VXRepeatingAlertEngine : public KQObject {
    KQ_CLASS(VXRepeatingAlertEngine, KQObject)

public:
    static constexpr const char* kDomain = "com.orvane.VeskaRegistry";
    static constexpr const char* kStatusKey = "alertStatus";

    static std::shared_ptr<VXRepeatingAlertEngine> sharedInstanceWithQueue(KQQueueRef queue);
    static std::shared_ptr<VXRepeatingAlertEngine> sharedInstance();
    static std::map<std::string, std::shared_ptr<VXRepeatingAlertEngineItem>> createAlertItemDictionary();

    KQQueueRef queue() const;
    // The engine's own serial queue, where enabling, resetting and presenting run.
    KQQueueRef engineQueue() const { return queue_; }
    void setEnabledWithName(bool enabled, const std::string& name);
    void presentAlertsIfNeeded();
    void presentAlertIfEnabledWithName(const std::string& name);
    void resetStateForAlertWithName(const std::string& name);
    void sigTerm();
    // Registers for the home-screen-unlocked notification (once), then presents what is due.
    void resume();
    bool registerForNotifications();
    // The daemon controller hands its migrator over; the retry button reaches it on the outer queue.
    void setPhoneMigrator(std::weak_ptr<VXRepeatingAlertMigrator> migrator);
    std::shared_ptr<VXRepeatingAlertMigrator> phoneMigrator() const;
    std::shared_ptr<VXRepeatingAlertEngineItem> item(const std::string& name) const;

protected:
    VXRepeatingAlertEngine() = default;

private:
    void initBase();
    void _presentAlertsIfNeeded();

    std::map<std::string, std::shared_ptr<VXRepeatingAlertEngineItem>> items_;
    KQQueueRef queue_;
    KQQueueRef outerQueue_;
    mutable std::mutex mutex_;  // guards notifyToken_ and migrator_
    int notifyToken_ = -1;
    std::weak_ptr<VXRepeatingAlertMigrator> migrator_;
};
