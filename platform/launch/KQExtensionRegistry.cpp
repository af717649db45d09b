#include "platform/launch/KQExtensionRegistry.h"

#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(KQExtension)
KQ_REGISTER_CLASS(KQExtensionRegistry)

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<KQExtensionRef> extensions;
    KQErrorRef failNext;
    bool silent = false, absent = false;
    size_t queries = 0;
};
Registry& registry() {
    return *KQShared<Registry>::get([] { return std::make_shared<Registry>(); });
}
}  // namespace

std::shared_ptr<KQExtension> KQExtension::initWithIdentifierAttributes(std::string identifier, KQDictionary attributes) {
    auto extension = std::shared_ptr<KQExtension>(new KQExtension());
    extension->identifier_ = std::move(identifier);
    extension->attributes_ = std::move(attributes);
    return extension;
}

std::string KQExtension::description() const { return KQFormat("<KQExtension %@>", identifier_); }

const KQClass* KQExtensionRegistry::lookUp() {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (r.absent) return nullptr;
    }
    return KQClass::named("KQExtensionRegistry");
}

KQDictionary KQExtensionRegistry::matchingAttributesForIntent(const std::string& intentName) {
    return KQDictionary{{KQExtensionPointIdentifierKey, "com.orvane.intents-service"},
                        {KQExtensionIntentsSupportedKey, intentName}};
}

void KQExtensionRegistry::extensionsWithMatchingAttributesCompletion(
    const KQDictionary& attributes, std::function<void(std::vector<KQExtensionRef>, KQErrorRef)> completion) {
    std::vector<KQExtensionRef> matches;
    KQErrorRef error;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        ++r.queries;
        if (r.silent) return;
        error = std::move(r.failNext);
        r.failNext.reset();
        if (!error)
            for (const auto& extension : r.extensions) {
                bool all = true;
                for (const auto& key : attributes.allKeys())
                    all = all && extension->attributes().get(key).isEqual(attributes.get(key));
                if (all) matches.push_back(extension);
            }
    }
    KQQueue::global(KQQoS::UserInitiated)->async(
        [completion = std::move(completion), matches, error] { completion(matches, error); });
}

void KQExtensionRegistryTesting::addExtension(const KQExtensionRef& extension) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.extensions.push_back(extension);
}
void KQExtensionRegistryTesting::failNextQuery(KQErrorRef error) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.failNext = std::move(error);
}
void KQExtensionRegistryTesting::setSilent(bool silent) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.silent = silent;
}
void KQExtensionRegistryTesting::setAbsent(bool absent) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.absent = absent;
}
size_t KQExtensionRegistryTesting::queryCount() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.queries;
}

KQExtensionRef KQExtensionRegistry::extensionWithIdentifierError(const std::string& identifier, KQErrorRef* error) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.absent)
        for (const auto& extension : r.extensions)
            if (extension->identifier() == identifier) return extension;
    if (error) *error = KQError::make("KQExtensionErrorDomain", 1, {{KQLocalizedDescriptionKey, "no extension " + identifier}});
    return nullptr;
}
