#pragma once

// leashwatchd's one object: warns when the phone and the watch drift apart.
// The leash monitor reports breaks and restores; a break plays the alert
// sound and shows a top-most warning (in the user-study mode a questionnaire
// instead), a restore takes the warning away. It also keeps the scalable-pipe
// endpoints the monitor needs registered.

#include <memory>
#include <mutex>

#include "platform/bluetooth/RVScalablePipeManager.h"
#include "platform/kits/proximity/JEQLeashManager.h"
#include "platform/launch/KQUserAlert.h"

// The user-study preference domain and its switch.
inline constexpr const char* LPUserStudyDomain = "com.orvane.VeskaSeekwell-UserStudy";
inline constexpr const char* LPLeashDataCollectionModeKey = "LeashDataCollectionMode";
inline constexpr int64_t LPUserStudyLeashMode = 3;
inline constexpr uint32_t LPAlertSoundIdentifier = 1000;
// Top-most and without time-out.
inline constexpr int32_t LPAlertCreationFlags = 0x20000;

class LPCompanionProximity : public JEQLeashManagerDelegate,
                             public RVScalablePipeManagerDelegate,
                             public std::enable_shared_from_this<LPCompanionProximity> {
public:
    // Reads the user-study switch, registers what it needs and begins monitoring.
    static std::shared_ptr<LPCompanionProximity> init();
    ~LPCompanionProximity() override;

    void leashed() override;
    void leashBroke() override;

    void scalablePipeManagerDidUpdateState(const std::shared_ptr<RVScalablePipeManager>& manager) override;

    const std::shared_ptr<JEQLeashManager>& leashManager() const { return leashManager_; }
    const std::shared_ptr<RVScalablePipeManager>& leashPipeManager() const { return leashPipeManager_; }
    bool isUserStudy() const { return userStudy_; }
    // The weak-signal warning is on screen.
    bool isShowingWarning() const;

private:
    LPCompanionProximity() = default;
    void playAlertSound();
    void showWarning();
    void showQuestionnaire();
    void dismissWarning();

    std::shared_ptr<JEQLeashManager> leashManager_;
    std::shared_ptr<RVScalablePipeManager> leashPipeManager_;
    bool userStudy_ = false;
    // The shown warning: read, cancelled, released and cleared only under the lock.
    mutable std::mutex warningMutex_;
    std::shared_ptr<KQUserNotification> warning_;
    bool warningPending_ = false;  // a break's warning is on its way to the screen
};

// The daemon's start: makes the object and keeps it for the process.
void LPStartLeashMonitor();
