#pragma once

// The bulletin service as a data provider sees it: bulletin requests, the
// questions the service asks about a section, and the connection through
// which a provider registers and gets the proxy it publishes with. There is
// no bulletin board here: what providers publish goes to a journal under the
// root ("/var/db/bulletins/journal"), one JSON line per call, which tests
// read across processes (KQBulletinServiceTesting).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"

// Where a query's bulletins are to be shown.
inline constexpr int64_t KQBulletinPublisherDestinationNotificationCenter = 2;

// Opens `launchURL` when the user taps; none: the bulletin only goes away.
struct KQBulletinAction {
    std::optional<std::string> launchURL;
    bool operator==(const KQBulletinAction&) const = default;
};

struct KQBulletinButton {
    std::string title;
    std::optional<KQBulletinAction> action;
    bool operator==(const KQBulletinButton&) const = default;
};

class KQBulletinRequest : public KQObject, public KQSecureCoding {
    KQ_CLASS(KQBulletinRequest, KQObject)

public:
    static std::shared_ptr<KQBulletinRequest> init();
    static std::shared_ptr<KQBulletinRequest> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    std::string publisherBulletinID;
    std::string recordID;
    std::string sectionID;
    std::string title;
    std::string message;
    KQDate date;
    KQDictionary context;
    std::optional<KQBulletinAction> defaultAction;
    std::vector<KQBulletinButton> buttons;

    // Plain values, as the journal shows them.
    KQDictionary dictionaryRepresentation() const;
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    KQBulletinRequest() = default;
};
using KQBulletinRequestRef = std::shared_ptr<KQBulletinRequest>;

struct KQBulletinSortDescriptor {
    std::string key;
    bool ascending = true;
    bool operator==(const KQBulletinSortDescriptor&) const = default;
};

struct KQBulletinSectionParameters {
    int64_t messageNumberOfLines = 0;  // 0: no limit
};

struct KQBulletinRequestParameters {
    int64_t publisherDestination = 0;
    std::optional<KQDate> sinceDate;
    size_t maximumCount = 0;
};

// A section's data provider: the service asks it these.
class KQBulletinDataProvider {
public:
    virtual ~KQBulletinDataProvider() = default;
    virtual std::string sectionIdentifier() const = 0;
    virtual std::shared_ptr<KQBulletinSectionInfo> defaultSectionInfo() const = 0;
    virtual std::vector<KQBulletinSortDescriptor> sortDescriptors() const = 0;
    virtual KQBulletinSectionParameters sectionParameters() const = 0;
    // nullopt: the provider has nothing for that kind of query.
    virtual std::optional<std::vector<KQBulletinRequestRef>> bulletinsWithRequestParameters(
        const KQBulletinRequestParameters& parameters, const std::optional<KQDate>& lastCleared) = 0;
    // The user cleared these; answers the cleared info to keep (nil: none).
    virtual KQValue clearedInfoForBulletins(const std::vector<KQBulletinRequestRef>& bulletins,
                                            const KQValue& lastClearedInfo) = 0;
    virtual bool syncsBulletinDismissal() const = 0;
};

// What a provider publishes through.
class KQBulletinDataProviderProxy {
public:
    KQBulletinDataProviderProxy(std::string serviceName, std::string sectionID)
        : serviceName_(std::move(serviceName)), sectionID_(std::move(sectionID)) {}
    void addBulletin(const KQBulletinRequestRef& bulletin, bool interrupt);
    void modifyBulletin(const KQBulletinRequestRef& bulletin);
    void withdrawBulletinsWithRecordID(const std::string& recordID);
    const std::string& sectionID() const { return sectionID_; }
    std::string description() const;

private:
    const std::string serviceName_;
    const std::string sectionID_;
};

class ZMDataProviderConnection : public KQObject {
    KQ_CLASS(ZMDataProviderConnection, KQObject)

public:
    // The service's questions and the user's clears reach the providers on `queue`.
    static std::shared_ptr<ZMDataProviderConnection> initWithServiceNameOnQueue(std::string serviceName,
                                                                                        KQQueueRef queue);
    ~ZMDataProviderConnection() override;
    // Keeps the provider weakly and the proxy it answers; nullptr once invalid.
    std::shared_ptr<KQBulletinDataProviderProxy> addDataProvider(const std::shared_ptr<KQBulletinDataProvider>& provider);
    const std::string& serviceName() const { return serviceName_; }
    const KQQueueRef& queue() const { return queue_; }
    void invalidate();
    bool isValid() const;

protected:
    ZMDataProviderConnection(std::string serviceName, KQQueueRef queue)
        : serviceName_(std::move(serviceName)), queue_(std::move(queue)) {}

private:
    friend class KQBulletinServiceTesting;
    const std::string serviceName_;
    const KQQueueRef queue_;
    mutable std::mutex mutex_;
    bool valid_ = true;
    std::vector<std::pair<std::weak_ptr<KQBulletinDataProvider>, std::shared_ptr<KQBulletinDataProviderProxy>>> providers_;
};

class KQBulletinServiceTesting {
public:
    // Every journal line in order: {"service", "section", "call" ("add",
    // "modify", "withdraw"), "interrupt", "recordID", "bulletin"}.
    static std::vector<KQDictionary> journal();
    // The user clears these records of a section: its provider is told on the
    // connection's queue with the bulletins it published under them.
    static void userCleared(const std::string& sectionID, const std::vector<KQBulletinRequestRef>& bulletins);
    // The live provider serving the section, to ask the service's questions
    // (on its connection's queue); nullptr when there is none.
    static std::shared_ptr<KQBulletinDataProvider> providerForSection(const std::string& sectionID);
};
