/*
 * Answers the bulletin service's queries about one section from a map of requests, and keeps that
 * map in step with what the service was told. Control runs both ways: inserts, removals and culls
 * come from the agent and go out as calls to the service, while the service calls the overrides.
 * applyConnection ties a provider to the service. Proxy and delegate are held weakly, so either
 * can vanish during the provider's life.
 */
#pragma once

// The companion app's bulletin section towards the bulletin service: the
// bulletins the agent published, keyed by record ID, added, modified and
// withdrawn through the service's proxy; archived with the bulletin manager.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/stores/bulletins/KQBulletinService.h"

class QAWZizaziBulletinProvider;

class QAWBulletinProviderDelegate {
public:
    virtual ~QAWBulletinProviderDelegate() = default;
    // One call covers a whole clearing: two bulletins cleared together by the user give a single
    // call.
    virtual void bulletinProviderDidClearBulletins(const std::shared_ptr<QAWZizaziBulletinProvider>& provider) = 0;
};

class QAWZizaziBulletinProvider : public KQObject, public KQSecureCoding, public KQBulletinDataProvider {
    KQ_CLASS(QAWZizaziBulletinProvider, KQObject)

public:
    static constexpr const char* kSectionIdentifier = "com.orvane.Zizazi";

    static std::shared_ptr<QAWZizaziBulletinProvider> init();
    static std::shared_ptr<QAWZizaziBulletinProvider> initWithDelegate(std::weak_ptr<QAWBulletinProviderDelegate> delegate);
    static std::shared_ptr<QAWZizaziBulletinProvider> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    std::vector<KQBulletinSortDescriptor> sortDescriptors() const override;
    std::string sectionIdentifier() const override { return kSectionIdentifier; }
    std::shared_ptr<KQBulletinSectionInfo> defaultSectionInfo() const override;
    KQBulletinSectionParameters sectionParameters() const override;
    KQValue clearedInfoForBulletins(const std::vector<KQBulletinRequestRef>& bulletins,
                                    const KQValue& lastClearedInfo) override;
    // An empty optional is the answer to a destination the provider does not serve, such as 1; for
    // 2 the newest come first, cut at maximumCount.
    std::optional<std::vector<KQBulletinRequestRef>> bulletinsWithRequestParameters(
        const KQBulletinRequestParameters& parameters, const std::optional<KQDate>& lastCleared) override;
    bool syncsBulletinDismissal() const override { return true; }

    void applyConnection(const std::shared_ptr<ZMDataProviderConnection>& connection);
    // The oldest go first: with 12 held, a count of 10 withdraws two.
    void cullBulletinsToCount(size_t count);
    void insertOrUpdateBulletin(const KQBulletinRequestRef& bulletin);
    void removeBulletin(const KQBulletinRequestRef& bulletin);
    // The record ID is a hash of title and message, so repeating both modifies the existing
    // record; with an actionURL given, that record is withdrawn and added anew.
    void insertZizaziBulletinWithTitle(const std::string& title, const std::optional<std::string>& message,
                                       const std::optional<std::string>& defaultButtonTitle,
                                       const std::optional<std::string>& dismissButtonTitle,
                                       const std::optional<std::string>& actionURL,
                                       const std::shared_ptr<QKPass>& pass);
    void removeBulletinsForPassWithUniqueID(const std::string& uniqueID);

    std::shared_ptr<KQBulletinDataProviderProxy> proxy() const { return proxy_.lock(); }
    void setProxy(const std::shared_ptr<KQBulletinDataProviderProxy>& proxy) { proxy_ = proxy; }
    std::shared_ptr<QAWBulletinProviderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QAWBulletinProviderDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::map<std::string, KQBulletinRequestRef>& bulletins() const { return bulletins_; }
    // Swaps the map only; the proxy is not told, so nothing is added or withdrawn at the service.
    void setBulletins(std::map<std::string, KQBulletinRequestRef> bulletins) { bulletins_ = std::move(bulletins); }

protected:
    QAWZizaziBulletinProvider() = default;

private:
    std::weak_ptr<KQBulletinDataProviderProxy> proxy_;
    std::weak_ptr<QAWBulletinProviderDelegate> delegate_;
    std::map<std::string, KQBulletinRequestRef> bulletins_;
};
