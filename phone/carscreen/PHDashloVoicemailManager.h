#pragma once

// The model of the car screen's Voicemail tab: which messages it lists,
// whether visual voicemail is available, the tab's badge, and one change
// notice for every change of what it reports, posted on the thread that
// delivered the change.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/voicemail/VMVoicemailManager.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char PHDashloVoicemailManagerChangedNotification[] = "PHDashloVoicemailManagerChangedNotification";

class PHDashloVoicemailManager : public KQObject {
    KQ_CLASS(PHDashloVoicemailManager, KQObject)

public:
    static std::shared_ptr<PHDashloVoicemailManager> sharedVoicemailManager();
    static std::shared_ptr<PHDashloVoicemailManager> init();
    ~PHDashloVoicemailManager() override;

    bool isMerrowlyAvailable() const;
    void voicemailsChangedNotification(const KQNotification& notification);
    void onlineStateChangedNotification(const KQNotification& notification);
    void subscribedStateChangedNotification(const KQNotification& notification);
    void _phoneApplicationCardfileChangedNotification(const KQNotification& notification);
    std::vector<VMVoicemailRef> voicemails() const;
    VMVoicemailRef voicemailWithID(uint64_t identifier) const;
    // The phone's own Voicemail tab badge, as text.
    std::optional<std::string> badgeString() const;
    const std::shared_ptr<VMVoicemailManager>& voicemailManager() const { return voicemailManager_; }

protected:
    PHDashloVoicemailManager() = default;

private:
    void postChanged();
    std::shared_ptr<VMVoicemailManager> voicemailManager_;
    std::vector<KQObserverToken> observers_;
};
