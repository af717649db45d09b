#include "registry/bluetooth/KWOOBKeyGenerator.h"

#include "registry/bluetooth/KWFactory.h"

// --- KWOOBKeyGenerator -------------------------------------------------------

std::shared_ptr<KWOOBKeyGeneratorManager> KWOOBKeyGenerator::manager() const {
    return std::static_pointer_cast<KWOOBKeyGeneratorManager>(resourceManager());
}

void KWOOBKeyGenerator::setKey(std::optional<KQData> key) {
    if (key == key_) return;
    key_ = std::move(key);
    if (auto owner = ownerAs<KWOOBKeyGeneratorDelegate>())
        owner->generatorUpdatedKey(std::static_pointer_cast<KWOOBKeyGenerator>(shared_from_this()));
}

void KWOOBKeyGenerator::clear() { manager()->clear(); }

// --- KWOOBKeyGeneratorManager -----------------------------------------------

std::shared_ptr<KWOOBKeyGeneratorManager> KWOOBKeyGeneratorManager::init() {
    auto manager = std::shared_ptr<KWOOBKeyGeneratorManager>(new KWOOBKeyGeneratorManager(KWFactory::queue()));
    manager->queue()->async([weak = std::weak_ptr<KWOOBKeyGeneratorManager>(manager)] {
        if (auto m = weak.lock()) m->update();
    });
    return manager;
}

std::shared_ptr<KWOOBKeyGenerator> KWOOBKeyGeneratorManager::newGeneratorWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    return newTypedResource(std::move(owner));
}

void KWOOBKeyGeneratorManager::resourceWasAdded(const std::shared_ptr<KWResource>& resource) {
    // Later, so the owner hears of an existing key after it holds the generator.
    queue()->async([weak = std::weak_ptr<KWResource>(resource), KQ_WEAK_SELF] {
        auto self = weakSelf.lock();
        auto generator = std::static_pointer_cast<KWOOBKeyGenerator>(weak.lock());
        if (self && generator && !generator->invalidated()) generator->setKey(self->key_);
    });
}

void KWOOBKeyGeneratorManager::createResource() {
    KWResourceManager::createResource();
    agent_ = KWFactory::sharedFactory()->agentManager()->newAgentWithDelegateFromCentral(
        kq::weakAs<KWResourceOwnerDelegate>(this), false);
    update();
}

void KWOOBKeyGeneratorManager::destroyResource() {
    KWResourceManager::destroyResource();
    // No generator is left to tell.
    key_.reset();
    agent_.reset();
}

void KWOOBKeyGeneratorManager::update() {
    if (!agent_ || agent_->availability() != KWResourceAvailability::ResourceIsAvailable) {
        setKey(std::nullopt);
        return;
    }
    if (key_) return;
    auto agent = agent_->agent();
    KQData data = agent ? agent->localOOBDataForPeer(nullptr) : KQData{};
    if (data.empty()) {
        // No key to report: stay becoming-available until the agent changes.
        KQLogError(VXLogKWLibrary(), "KWOOBKeyGeneratorManager: the pairing agent gave no out-of-band data");
        setKey(std::nullopt);
        return;
    }
    KQLogDefault(VXLogKWLibrary(), "KWOOBKeyGeneratorManager: retrieved out-of-band key (%zu bytes)", data.size());
    setKey(std::move(data));
}

void KWOOBKeyGeneratorManager::setKey(std::optional<KQData> key) {
    key_ = std::move(key);
    if (!key_) setAvailabilityWithError(KWResourceAvailability::ResourceIsBecomingAvailable, nullptr);
    eachResource([&](KWOOBKeyGenerator& generator) { generator.setKey(key_); });
    if (key_) setAvailabilityWithError(KWResourceAvailability::ResourceIsAvailable, nullptr);
}

void KWOOBKeyGeneratorManager::clear() {
    setKey(std::nullopt);
    update();
}
