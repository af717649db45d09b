#pragma once

// The one services object per process whose managers every phone tab
// receives. The managers are built asynchronously on the object's own
// serial queue (utility quality of service, labelled "<bundle id>.<class>")
// right after creation; every read goes through that queue synchronously,
// so the first reader waits for the build. A read from a block already on
// the queue runs inline (the queue's specific value is the object itself).

#include <functional>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/telephonyinterface/KJFavoritesController.h"
#include "platform/kits/voicemail/VMVoicemailManager.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCFavorites.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXMetadataCache.h"

class PHApplicationServices : public KQObject {
    KQ_CLASS(PHApplicationServices, KQObject)

public:
    static std::shared_ptr<PHApplicationServices> sharedInstance();
    static std::shared_ptr<PHApplicationServices> init();

    void performAsynchronousBlock(std::function<void()> block);
    void performSynchronousBlock(const std::function<void()>& block);

    WXCallProviderManagerRef callProviderManager();
    PCContactStoreRef contactStore();
    PCContactStoreRef suggestedContactStore();
    WXMetadataCacheRef metadataCache();
    // None off dual-SIM devices.
    std::shared_ptr<PCDyadixManager> contactDyadixManager();

    const KQQueueRef& dispatchQueue() const { return queue_; }
    void setDispatchQueue(KQQueueRef queue) { queue_ = std::move(queue); }

protected:
    PHApplicationServices() = default;
    // Makes the queue and queues the base build block.
    void setUp();

private:
    WXCallProviderManagerRef callProviderManager_;
    PCContactStoreRef contactStore_;
    WXMetadataCacheRef metadataCache_;
    PCContactStoreRef suggestedContactStore_;
    std::shared_ptr<PCDyadixManager> contactDyadixManager_;
    KQQueueRef queue_;
};

class XNApplicationServices : public PHApplicationServices {
    KQ_CLASS(XNApplicationServices, PHApplicationServices)

public:
    static std::shared_ptr<XNApplicationServices> sharedInstance();
    static std::shared_ptr<XNApplicationServices> init();

    KJFavoritesControllerRef favoritesController();
    VMVoicemailManagerRef voicemailManager();
    // Replace the built managers; written on the queue, synchronously, so
    // no reader on the queue sees a half-written pointer. Nothing rebuilds
    // them afterwards.
    void setFavoritesController(KJFavoritesControllerRef controller);
    void setVoicemailManager(VMVoicemailManagerRef manager);

protected:
    XNApplicationServices() = default;

private:
    KJFavoritesControllerRef favoritesController_;
    VMVoicemailManagerRef voicemailManager_;
};
