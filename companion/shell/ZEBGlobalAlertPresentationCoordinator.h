/*
 * Collects what paired sync and the watch registry report into plain fields and turns them into
 * one alert for a list of presenters. Sync news arrives through the two delegate interfaces the
 * coordinator implements; app and registry news arrives through notification registrations whose
 * tokens it keeps. Presenters derive from the observer class and take part by answering its
 * questions with true. Showing and dismissing are asynchronous: a presenter gets a completion to
 * call, which is why being presented and being in the middle of presenting are two separate flags.
 */
#pragma once

// The one app-wide screen that covers the app while the active watch syncs
// in full, the registry migrates or unpairs a watch: which of the three is
// due, shown at every presenter at once, and replaced when a more important
// one becomes due. Presenters are held weakly. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/kits/twinsync/XTYInitialSyncStateObserver.h"
#include "platform/kits/twinsync/XTYSyncSessionObserver.h"
#include "platform/notify/KQNotificationCenter.h"

using ZEBGlobalAlertType = uint64_t;
// With all 64 bits set, this value lies far outside the range of the real types, so it must not be
// used as a position in alertTypeStrings_.
inline constexpr ZEBGlobalAlertType ZEBGlobalAlertTypeNone = ~uint64_t(0);
// The real types count up from 0 in the same order as the names in alertTypeStrings_: 1 is
// Migrating there and here. A new type needs its name at the matching position.
inline constexpr ZEBGlobalAlertType ZEBGlobalAlertTypeSyncing = 0;
inline constexpr ZEBGlobalAlertType ZEBGlobalAlertTypeMigrating = 1;
inline constexpr ZEBGlobalAlertType ZEBGlobalAlertTypeUnpairing = 2;

// Declared ahead because the observer's signatures take the coordinator by reference, while the
// coordinator's own definition needs the observer type.
class ZEBGlobalAlertPresentationCoordinator;

// A presenter. Each operation is optional: a presenter answers NO to the
// matching responds... question for one it does not implement, and then
// counts as done at once. The completions must be called exactly once.
class ZEBGlobalAlertPresentationCoordinatorObserver {
public:
    // Lets a presenter be destroyed through a pointer to this base.
    virtual ~ZEBGlobalAlertPresentationCoordinatorObserver() = default;
    // These questions are separate from the operations, so a subclass that overrides an operation
    // has to override its question as well; overriding the operation alone leaves the answer at
    // false.
    virtual bool respondsToSyncProgress() const { return false; }
    virtual bool respondsToPresentAlert() const { return false; }
    virtual bool respondsToDismissAlert() const { return false; }
    virtual void globalAlertPresentationCoordinatorSyncProgressDidUpdate(ZEBGlobalAlertPresentationCoordinator&, double) {}
    virtual void globalAlertPresentationCoordinatorPresentAlertWithCompletion(ZEBGlobalAlertPresentationCoordinator&,
                                                                              ZEBGlobalAlertType,
                                                                              std::function<void()> completion) {
        // The default body still runs the completion, so a presenter that answers true without
        // overriding this does not hold up the round. The test matters because calling an empty
        // std::function throws.
        if (completion) completion();
    }
    virtual void globalAlertPresentationCoordinatorDismissAlertWithCompletion(ZEBGlobalAlertPresentationCoordinator&,
                                                                              ZEBGlobalAlertType,
                                                                              std::function<void()> completion) {
        if (completion) completion();
    }
    // For the log lines.
    virtual std::string alertObserverClassName() const { return "presenter"; }
};

class ZEBGlobalAlertPresentationCoordinator : public KQObject,
                                              public XTYInitialSyncStateObserverDelegate,
                                              public XTYSyncSessionObserverDelegate {
    KQ_CLASS(ZEBGlobalAlertPresentationCoordinator, KQObject)

public:
    static std::shared_ptr<ZEBGlobalAlertPresentationCoordinator> sharedInstance();
    // A coordinator of its own (the tests'); its inputs register on the next main-queue turn.
    static std::shared_ptr<ZEBGlobalAlertPresentationCoordinator> init();
    ~ZEBGlobalAlertPresentationCoordinator() override;

    void addAlertPresenterObserver(const std::shared_ptr<ZEBGlobalAlertPresentationCoordinatorObserver>& presenter);
    // Takes a raw pointer, so a presenter can pass itself even from its destructor, where a
    // shared_ptr to it can no longer be made.
    void removeAlertPresenterObserver(const ZEBGlobalAlertPresentationCoordinatorObserver* presenter);
    std::string stringForAlertType(ZEBGlobalAlertType type) const;
    ZEBGlobalAlertType getHighestPriorityGlobalAlert() const;
    void update();

    bool twinSyncSaysSyncNeeded() const { return twinSyncSaysSyncNeeded_; }
    void setTwinSyncSaysSyncNeeded(bool value);
    bool veskaRegistrySaysStartSync() const { return veskaRegistrySaysStartSync_; }
    void setVeskaRegistrySaysStartSync(bool value);
    // Readable from outside but without a setter, unlike the other inputs around it, so its value
    // is changed from within the class.
    bool veskaRegistrySaysDeviceDisconnected() const { return veskaRegistrySaysDeviceDisconnected_; }
    bool twinSyncSaysSyncActive() const { return twinSyncSaysSyncActive_; }
    void setTwinSyncSaysSyncActive(bool value);
    uint64_t veskaRegistryStatus() const { return veskaRegistryStatus_; }
    void setVeskaRegistryStatus(uint64_t status);
    double twinSyncProgress() const { return twinSyncProgress_; }
    void setTwinSyncProgress(double progress);
    double lastDisplayedSyncProgress() const { return lastDisplayedSyncProgress_; }
    bool isPresented() const { return isPresented_; }
    bool isPresenting() const { return isPresenting_; }
    int64_t activeGlobalAlerts() const { return activeGlobalAlerts_; }
    ZEBGlobalAlertType alertType() const { return alertType_; }
    int syncAdviceNotifyToken() const { return syncAdviceNotifyToken_; }
    bool appDelegateNotificationsRegistered() const { return appDelegateNotificationsRegistered_; }
    bool veskaRegistryNotificationsRegistered() const { return veskaRegistryNotificationsRegistered_; }
    // Hands out a reference to the member itself. A caller that needs the observer beyond a later
    // change of registration should copy the shared_ptr.
    const std::shared_ptr<XTYInitialSyncStateObserver>& twinSyncISSObserver() const { return twinSyncISSObserver_; }
    const std::shared_ptr<XTYSyncSessionObserver>& progressObserver() const { return progressObserver_; }

    void updateSyncProgress(bool force);
    void updateVeskaRegistrySyncAdviceStatus();
    bool isSyncAdvised() const;

    void registerAppDelegateNotifications();
    void unregisterAppDelegateNotifications();
    void registerVeskaRegistryNotifications();
    void unregisterVeskaRegistryNotifications();
    void registerTwinSyncNotifications();
    void unregisterTwinSyncNotifications();
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void _initialSyncStateObserverClientCanRetryFailedRequests();

    // Paired-sync inputs.
    void initialSyncStateObserverClientCanRetryFailedRequests(const std::shared_ptr<XTYInitialSyncStateObserver>&) override;
    void initialSyncStateObserverSyncDidCompleteForPairingIdentifier(const std::shared_ptr<XTYInitialSyncStateObserver>&,
                                                                     const KQUUID& pairingIdentifier) override;
    void initialSyncStateObserverSyncDidResetForPairingIdentifier(const std::shared_ptr<XTYInitialSyncStateObserver>&,
                                                                  const KQUUID& pairingIdentifier) override;
    void syncSessionObserverReceivedSyncSession(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                const XTYSyncSessionRef& session) override;
    void syncSessionObserverDidReceiveUpdate(const std::shared_ptr<XTYSyncSessionObserver>&,
                                             const std::shared_ptr<XTYSyncSessionUpdate>& update) override;
    void syncSessionObserverDidInvalidateSyncSession(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                     const XTYSyncSessionRef& session) override;

protected:
    // Protected, so instances are made through sharedInstance or init and are owned by a
    // shared_ptr from the start.
    ZEBGlobalAlertPresentationCoordinator() = default;

private:
    using Presenter = std::shared_ptr<ZEBGlobalAlertPresentationCoordinatorObserver>;
    void updateAlerts();
    void _presentModalAlert(ZEBGlobalAlertType type);
    void _dismissModalAlert(ZEBGlobalAlertType type);
    // The block receives a presenter together with a callback for that presenter, which lets
    // presenters finish at different moments; the last argument belongs to the round as a whole.
    void _enumerateAlertPresenterObservers(const std::function<void(const Presenter&, std::function<void()>)>& block,
                                           std::function<void()> completion);
    // Returns owning pointers, so the presenters in the result stay alive while the caller holds
    // it, even if a callback releases one of them.
    std::vector<Presenter> livePresenters();
    void takeSession(const XTYSyncSessionRef& session);

    bool twinSyncSaysSyncNeeded_ = false;
    bool veskaRegistrySaysStartSync_ = false;
    bool veskaRegistrySaysDeviceDisconnected_ = false;
    bool twinSyncSaysSyncActive_ = false;
    bool isPresented_ = false;
    bool isPresenting_ = false;
    bool appDelegateNotificationsRegistered_ = false;
    bool veskaRegistryNotificationsRegistered_ = false;
    bool pendingSyncProgressForce_ = false;
    // Starts at -1 because 0 can be a real token; a plain 0 could not be told from a registration.
    int syncAdviceNotifyToken_ = -1;
    double twinSyncProgress_ = 0;
    // 0 is an ordinary value of this type, so it cannot also mean that nothing is held. The held
    // status below is an optional for that reason.
    uint64_t veskaRegistryStatus_ = 0;
    // A status read while unpairing between the watches of its switch: applied once the registry has an
    // active watch again, or no paired one (the device notifications run update).
    std::optional<uint64_t> heldVeskaRegistryStatus_;
    double lastDisplayedSyncProgress_ = 0;
    int64_t activeGlobalAlerts_ = 0;
    std::shared_ptr<XTYInitialSyncStateObserver> twinSyncISSObserver_;
    std::shared_ptr<XTYSyncSessionObserver> progressObserver_;
    ZEBGlobalAlertType alertType_ = ZEBGlobalAlertTypeNone;
    // Registering does not extend a presenter's life, so an entry may have expired and has to be
    // locked before use.
    std::vector<std::weak_ptr<ZEBGlobalAlertPresentationCoordinatorObserver>> observers_;
    const std::vector<std::string> alertTypeStrings_{"Syncing", "Migrating", "Unpairing"};
    // App and registry tokens are kept in two lists to match their separate register and
    // unregister methods: one group can be dropped while the other stays.
    std::vector<KQObserverToken> appObservers_;
    std::vector<KQObserverToken> registryObservers_;
};
