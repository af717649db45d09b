#pragma once

// The bulletin forwarding service's side of its plug-ins: bulletins of the
// phone's sections, the ping-subscriber base a plug-in's principal derives
// from, and the harness that stands for the service (loads "bulletin"
// bundles, lets each subscribe, hands it every bulletin of its sections and
// records the forward type it answers).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// Forward types a subscriber answers.
inline constexpr uint64_t DUVForwardTypeSuppress = 0;
inline constexpr uint64_t DUVForwardTypeAllow = 1;

class KQBulletin : public KQObject {
    KQ_CLASS(KQBulletin, KQObject)

public:
    static std::shared_ptr<KQBulletin> initWithSectionIDBulletinID(std::string sectionID, std::string bulletinID);

    std::string sectionID;
    std::string bulletinID;
    std::string title;
    std::string message;
    // What the posting app attached (its interface's representation of the item).
    KQDictionary context;

    // "<KQBulletin: <bulletinID> section <sectionID>>": never the title or message.
    std::string description() const override;

protected:
    KQBulletin() = default;
};

using DUVForwardCompletion = std::function<void(uint64_t forwardType)>;
// The completion may be empty.
using DUVBulletinAckForwardHandler =
    std::function<void(const std::shared_ptr<KQBulletin>& bulletin, const DUVForwardCompletion& completion)>;

class DUVPingSubscriber : public KQObject {
    KQ_CLASS(DUVPingSubscriber, KQObject)

public:
    // Called once the plug-in is loaded.
    virtual void pingSubscriberDidLoad() {}
    // Replaces any earlier handler of that section.
    void subscribeToSectionIDWithBulletinAckForwardHandler(const std::string& sectionID,
                                                           DUVBulletinAckForwardHandler handler);
    // The handler of a section; empty when not subscribed.
    DUVBulletinAckForwardHandler handlerForSectionID(const std::string& sectionID) const;
    std::vector<std::string> subscribedSectionIDs() const;

protected:
    DUVPingSubscriber() = default;

private:
    std::map<std::string, DUVBulletinAckForwardHandler> handlers_;
};

inline constexpr const char* KQBundleKindBulletinSubscriber = "bulletin";

class DUVPingSubscriberHarness : public KQObject {
    KQ_CLASS(DUVPingSubscriberHarness, KQObject)

public:
    struct Delivery {
        std::string subscriber;  // the principal's class name
        std::string sectionID;
        std::string bulletinID;
        bool withCompletion = true;
        std::optional<uint64_t> forwardType;  // none until (unless) the completion ran
    };

    static std::shared_ptr<DUVPingSubscriberHarness> init();

    // Loads a bundle of kind "bulletin", makes its principal (a
    // DUVPingSubscriber) and calls pingSubscriberDidLoad. nil with the error otherwise.
    std::shared_ptr<DUVPingSubscriber> loadPlugInAtPath(const std::string& path, KQErrorRef* error = nullptr);
    // Adds a subscriber made in process.
    void addSubscriber(const std::shared_ptr<DUVPingSubscriber>& subscriber);

    // Hands the bulletin to every subscriber of its section, in load order,
    // on the caller's thread. Answers the deliveries it made.
    std::vector<Delivery> deliverBulletin(const std::shared_ptr<KQBulletin>& bulletin, bool withCompletion = true);
    const std::vector<Delivery>& journal() const { return journal_; }

protected:
    DUVPingSubscriberHarness() = default;

private:
    std::vector<std::shared_ptr<DUVPingSubscriber>> subscribers_;
    std::vector<Delivery> journal_;
};
