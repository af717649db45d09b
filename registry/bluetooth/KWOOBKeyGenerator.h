#pragma once

// The phone's out-of-band pairing key: the local out-of-band data of the
// platform's pairing agent. The one manager fetches it once the agent is
// available and hands it to every generator, also to those made later.

#include <memory>
#include <optional>

#include "platform/core/KQValue.h"
#include "registry/bluetooth/KWPairingAgentManager.h"
#include "registry/bluetooth/KWResource.h"

class KWOOBKeyGenerator;
class KWOOBKeyGeneratorManager;

class KWOOBKeyGeneratorDelegate {
public:
    virtual ~KWOOBKeyGeneratorDelegate() = default;
    virtual void generatorUpdatedKey(const std::shared_ptr<KWOOBKeyGenerator>&) {}
};

class KWOOBKeyGenerator : public KWResource {
    KQ_CLASS(KWOOBKeyGenerator, KWResource)

public:
    std::shared_ptr<KWOOBKeyGeneratorManager> manager() const;
    // Equal data tells nobody.
    void setKey(std::optional<KQData> key);
    // Drops the current key and fetches a new one.
    void clear();
    const std::optional<KQData>& key() const { return key_; }

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;

private:
    std::optional<KQData> key_;
};

class KWOOBKeyGeneratorManager : public KWResourceManagerOf<KWOOBKeyGenerator>, public KWResourceOwnerDelegate {
    KQ_CLASS(KWOOBKeyGeneratorManager, KWResourceManager)

public:
    // On the engine queue.
    static std::shared_ptr<KWOOBKeyGeneratorManager> init();

    // Owners adopting KWOOBKeyGeneratorDelegate hear key changes.
    std::shared_ptr<KWOOBKeyGenerator> newGeneratorWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);
    void update();
    void setKey(std::optional<KQData> key);
    void clear();
    const std::optional<KQData>& key() const { return key_; }
    const std::shared_ptr<KWPairingAgent>& agent() const { return agent_; }

    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override { update(); }

protected:
    using KWResourceManagerOf::KWResourceManagerOf;
    void createResource() override;
    void destroyResource() override;
    void resourceWasAdded(const std::shared_ptr<KWResource>& resource) override;

private:
    std::shared_ptr<KWPairingAgent> agent_;
    std::optional<KQData> key_;
};
