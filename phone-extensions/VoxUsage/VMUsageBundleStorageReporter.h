#pragma once

// The voicemails' storage usage for the phone's storage settings: one app
// ("com.orvane.callwright") with one category, both sized as everything under
// the voicemail store's folder, measured anew on every question. An empty
// mailbox is 0 bytes without measuring; nothing can be deleted from here.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kits/voicemail/VMVoicemailManager.h"
#include "platform/settingskit/XTStorageReporting.h"

class VMUsageBundleStorageReporter : public KQObject, public XTStorageReporting {
    KQ_CLASS(VMUsageBundleStorageReporter, KQObject)

public:
    static std::shared_ptr<VMUsageBundleStorageReporter> init();

    std::vector<std::shared_ptr<XTUsageBundleApp>> usageBundleApps() override;
    // Single precision, whatever the category.
    double sizeForCategory(const std::shared_ptr<XTUsageBundleCategory>& category) override;
    bool allowDeletionForCategory(const std::shared_ptr<XTUsageBundleCategory>&) override { return false; }
    uint64_t size();

    const VMVoicemailManagerRef& voicemailManager() const { return voicemailManager_; }
    void setVoicemailManager(VMVoicemailManagerRef manager) { voicemailManager_ = std::move(manager); }

protected:
    VMUsageBundleStorageReporter() = default;

private:
    VMVoicemailManagerRef voicemailManager_;
};
