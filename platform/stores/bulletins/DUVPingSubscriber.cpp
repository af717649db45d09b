/*
 * Routes bulletins to the handlers that plug-ins register by section. The harness takes in a
 * subscriber, from a bundle or made in process, and calls its load hook, where it can subscribe to
 * its sections. deliverBulletin then asks each subscriber for a handler of the bulletin's section,
 * calls it at once and notes the answer in a journal that grows over the harness's life.
 */
#include "platform/stores/bulletins/DUVPingSubscriber.h"

#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(KQBulletin)
KQ_REGISTER_CLASS(DUVPingSubscriber)
KQ_REGISTER_CLASS(DUVPingSubscriberHarness)

namespace {

KQ_LOG_HANDLE(harnessLog, "com.kq.bulletins", "forwarding")

}  // namespace

std::shared_ptr<KQBulletin> KQBulletin::initWithSectionIDBulletinID(std::string sectionID, std::string bulletinID) {
    auto bulletin = std::shared_ptr<KQBulletin>(new KQBulletin());
    bulletin->sectionID = std::move(sectionID);
    bulletin->bulletinID = std::move(bulletinID);
    return bulletin;
}

std::string KQBulletin::description() const { return "<KQBulletin: " + bulletinID + " section " + sectionID + ">"; }

void DUVPingSubscriber::subscribeToSectionIDWithBulletinAckForwardHandler(const std::string& sectionID,
                                                                          DUVBulletinAckForwardHandler handler) {
    // An empty handler is stored like any other: the section still appears in
    // subscribedSectionIDs, but deliverBulletin skips it.
    handlers_[sectionID] = std::move(handler);
}

DUVBulletinAckForwardHandler DUVPingSubscriber::handlerForSectionID(const std::string& sectionID) const {
    auto it = handlers_.find(sectionID);
    return it == handlers_.end() ? DUVBulletinAckForwardHandler() : it->second;
}

std::vector<std::string> DUVPingSubscriber::subscribedSectionIDs() const {
    std::vector<std::string> out;
    // The map yields sections sorted by identifier, not in the order they were subscribed.
    for (const auto& [section, handler] : handlers_) out.push_back(section);
    return out;
}

std::shared_ptr<DUVPingSubscriberHarness> DUVPingSubscriberHarness::init() {
    return std::shared_ptr<DUVPingSubscriberHarness>(new DUVPingSubscriberHarness());
}

std::shared_ptr<DUVPingSubscriber> DUVPingSubscriberHarness::loadPlugInAtPath(const std::string& path,
                                                                              KQErrorRef* error) {
    auto bundle = KQBundle::loadedBundleAtPath(path, KQBundleKindBulletinSubscriber, error);
    if (!bundle) return nullptr;
    auto principal = bundle->makePrincipalObject(error);
    auto subscriber = std::dynamic_pointer_cast<DUVPingSubscriber>(principal);
    if (!subscriber) {
        // Two failures meet here. Without a principal, the error is left as makePrincipalObject
        // set it; a principal of the wrong class was made without trouble, so the error has to be
        // filled in here.
        if (principal) {
            KQLogError(harnessLog(), "%{public}@ is no ping subscriber", principal->className());
            if (error)
                *error = KQError::errorWithDomain(KQBundleErrorDomain, KQBundleErrorUnknownClass,
                                                              {{KQBundleClassErrorKey, principal->className()}});
        }
        return nullptr;
    }
    addSubscriber(subscriber);
    return subscriber;
}

void DUVPingSubscriberHarness::addSubscriber(const std::shared_ptr<DUVPingSubscriber>& subscriber) {
    if (!subscriber) return;
    // No check for duplicates: a subscriber added twice gets its hook called twice and each
    // matching bulletin twice.
    subscribers_.push_back(subscriber);
    subscriber->pingSubscriberDidLoad();
}

std::vector<DUVPingSubscriberHarness::Delivery> DUVPingSubscriberHarness::deliverBulletin(
    const std::shared_ptr<KQBulletin>& bulletin, bool withCompletion) {
    std::vector<Delivery> made;
    if (!bulletin) return made;
    for (const auto& subscriber : subscribers_) {
        // This is a copy, so a handler that replaces its own subscription while running does not
        // destroy the function being executed.
        auto handler = subscriber->handlerForSectionID(bulletin->sectionID);
        if (!handler) continue;
        // Shared with the completion, so a handler may keep the completion and call it after this
        // function has returned. The delivery copies the value as it stands when the handler
        // returns.
        auto answer = std::make_shared<std::optional<uint64_t>>();
        DUVForwardCompletion completion;
        if (withCompletion)
            completion = [answer](uint64_t type) {
                if (!answer->has_value()) *answer = type;  // a second answer changes nothing
            };
        // Without withCompletion the handler gets an empty function and must test it first, since
        // calling an empty std::function throws.
        handler(bulletin, completion);
        made.push_back({subscriber->className(), bulletin->sectionID, bulletin->bulletinID, withCompletion, *answer});
    }
    // Journalled after the loop, so a handler that reads the journal does not yet see the delivery
    // in progress.
    journal_.insert(journal_.end(), made.begin(), made.end());
    return made;
}
