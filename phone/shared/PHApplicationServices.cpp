/*
 * Builds the phone's shared managers on one serial queue and hands them out through getters that
 * read on that same queue. init() creates the object, then setUp() makes the queue, tags it with
 * the object's address and queues the build; the subclass then queues a second block for its own
 * two managers. Blocks run in order, so a getter called after init() returns waits for the build
 * blocks ahead of it. The queue stands in for a lock: manager fields are read and written only in
 * its blocks.
 */
#include "phone/shared/PHApplicationServices.h"

#include "phone/Ringset/Contacts/PCContactStore+Ringset.h"
#include "phone/shared/PHDevice.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"

KQ_REGISTER_CLASS(PHApplicationServices)
KQ_REGISTER_CLASS(XNApplicationServices)

namespace {
// The process-wide queue-identity key.
const char kServicesQueueKey = 0;
}

std::shared_ptr<PHApplicationServices> PHApplicationServices::sharedInstance() {
    return KQShared<PHApplicationServices>::get([] { return init(); });
}

// setUp() cannot move into the constructor: it calls shared_from_this(), which needs a shared_ptr
// that already owns the object.
std::shared_ptr<PHApplicationServices> PHApplicationServices::init() {
    auto services = std::shared_ptr<PHApplicationServices>(new PHApplicationServices());
    services->setUp();
    return services;
}

// The queue is tagged before the first block is queued, so a getter called inside a block is
// recognised as already on the queue. The tag's empty deleter lets it carry the address without
// owning the object, which avoids a cycle between object and queue.
void PHApplicationServices::setUp() {
    KQQueueAttributes attributes;
    attributes.qos = KQQoS::Utility;
    queue_ = KQQueue::serial(KQFormat("%@.%@", KQBundle::bundleForClass(objectClass())->bundleIdentifier(), className()),
                             attributes);
    // The object itself, not owned by the queue.
    queue_->setSpecific(&kServicesQueueKey, std::shared_ptr<void>(this, [](void*) {}));
    // The block holds a strong reference, so the object lives until the build has run even if the
    // caller drops it at once.
    auto self = std::static_pointer_cast<PHApplicationServices>(shared_from_this());
    performAsynchronousBlock([self] {
        // Comes first because the dual-SIM manager below is built from it.
        self->callProviderManager_ = WXCallProviderManager::init();
        if (PHDevice::isDyadixCapable())
            self->contactDyadixManager_ = PCDyadixManager::initWithCallProviderManager(self->callProviderManager_);
        self->contactStore_ = PCContactStoreRingset::contactStore();
        self->suggestedContactStore_ = PCContactStoreRingset::suggestedContactStore();
        self->metadataCache_ = WXMetadataCache::initWithDataProviders(
            {WXCallDirectoryMetadataCacheDataProvider::init(), WXMapsMetadataCacheDataProvider::init(),
             WXSuggestionsMetadataCacheDataProvider::init(), WXGeoLocationMetadataCacheDataProvider::init()});
    });
}

// Returns without waiting; the block runs after those queued before it.
void PHApplicationServices::performAsynchronousBlock(std::function<void()> block) {
    queue_->async(std::move(block));
}

// A sync call onto the serial queue it already runs on would deadlock, so a block on this object's
// queue runs inline. The tag is compared with this object, so a block on another services object's
// queue still takes the sync path.
void PHApplicationServices::performSynchronousBlock(const std::function<void()>& block) {
    if (KQQueue::getCurrentSpecific(&kServicesQueueKey).get() == this) block();
    else queue_->sync(block);
}

// The block has finished before the function returns, so capturing the local by reference is
// sound. The caller gets its own shared_ptr, which the other getters do too.
WXCallProviderManagerRef PHApplicationServices::callProviderManager() {
    WXCallProviderManagerRef value;
    performSynchronousBlock([&] { value = callProviderManager_; });
    return value;
}

PCContactStoreRef PHApplicationServices::contactStore() {
    PCContactStoreRef value;
    performSynchronousBlock([&] { value = contactStore_; });
    return value;
}

PCContactStoreRef PHApplicationServices::suggestedContactStore() {
    PCContactStoreRef value;
    performSynchronousBlock([&] { value = suggestedContactStore_; });
    return value;
}

WXMetadataCacheRef PHApplicationServices::metadataCache() {
    WXMetadataCacheRef value;
    performSynchronousBlock([&] { value = metadataCache_; });
    return value;
}

std::shared_ptr<PCDyadixManager> PHApplicationServices::contactDyadixManager() {
    std::shared_ptr<PCDyadixManager> value;
    performSynchronousBlock([&] { value = contactDyadixManager_; });
    return value;
}

// init() resolves to this class's version, so the shared object also gets the second build block.
std::shared_ptr<XNApplicationServices> XNApplicationServices::sharedInstance() {
    return KQShared<XNApplicationServices>::get([] { return init(); });
}

std::shared_ptr<XNApplicationServices> XNApplicationServices::init() {
    auto services = std::shared_ptr<XNApplicationServices>(new XNApplicationServices());
    services->setUp();
    // The queue is serial: this block runs after the base build block.
    services->performAsynchronousBlock([services] {
        services->favoritesController_ = KJFavoritesController::initWithPrefetchCount(12);
        services->voicemailManager_ = VMVoicemailManager::init();
    });
    return services;
}

KJFavoritesControllerRef XNApplicationServices::favoritesController() {
    KJFavoritesControllerRef value;
    performSynchronousBlock([&] { value = favoritesController_; });
    return value;
}

VMVoicemailManagerRef XNApplicationServices::voicemailManager() {
    VMVoicemailManagerRef value;
    performSynchronousBlock([&] { value = voicemailManager_; });
    return value;
}

// Also waits for build blocks queued earlier, so the build cannot overwrite the replacement
// afterwards.
void XNApplicationServices::setFavoritesController(KJFavoritesControllerRef controller) {
    performSynchronousBlock([&] { favoritesController_ = std::move(controller); });
}

void XNApplicationServices::setVoicemailManager(VMVoicemailManagerRef manager) {
    performSynchronousBlock([&] { voicemailManager_ = std::move(manager); });
}
