/*
 * Declares a table page whose rows come from state derived from one provider. setProvider is the
 * way in: it stores the provider and runs _computeSections, which fills sections_ and both gateway
 * lists, and the table overrides then answer from these. The page is created through the static
 * factory and must be owned by a shared_ptr, because its asynchronous work refers back to it
 * weakly.
 */
#pragma once

// One provider picked in the provider search: its location row and its
// gateways, those not yet connected and those with an account, and the start
// of a gateway's connection by its status (a browser login, a portal-
// unavailable alert, or a sample account in developer builds). Providers are
// kept 180 seconds in a cache shared by every details page. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "platform/core/KQCache.h"
#include "platform/core/KQDate.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJClinicalProvider.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

class QVProfile;
class QVSpinnerView;

// In seconds, compared with the entry's age as an inclusive limit.
inline constexpr double QVClinicalProviderCacheLifetime = 180;
// The step type put into the onboarding metric event when a login session is about to start.
inline constexpr uint32_t QVClinicalOnboardingMetricStartingVantrelSession = 7;

// One entry of the provider cache ("_CacheDateKey", "_CacheProviderKey").
struct QVClinicalProviderCacheEntry {
    // When the provider arrived. An entry without a date is never served.
    std::optional<KQDate> date;
    // Set only from successful fetches, so a failure leaves no entry behind.
    XJClinicalProviderRef provider;
};
using QVClinicalProviderCache = KQCache<std::string, std::shared_ptr<QVClinicalProviderCacheEntry>>;

class QVClinicalProviderDetailsViewController : public XJTableViewController,
                                                public UXInterfaceOrientationSource,
                                                public QVUserActivityResponder {
    KQ_CLASS(QVClinicalProviderDetailsViewController, XJTableViewController)

public:
    // Stores both arguments but fetches nothing; loading starts in viewWillAppear.
    static std::shared_ptr<QVClinicalProviderDetailsViewController> initWithProfileSearchResult(std::shared_ptr<QVProfile> profile,
                                                                                               XJClinicalProviderSearchResultRef searchResult);
    // One cache for the whole process, keyed by the provider's external ID, so a second page for
    // the same provider can skip the request.
    static QVClinicalProviderCache& providerCache();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Answers at once from the cache or the sample loader, otherwise later from the records store.
    // The result goes through setProvider in each case.
    void _fetchDetailsForSearchResult(const XJClinicalProviderSearchResultRef& searchResult);
    void removeSpinnerIfNecessary();
    // Needs profile_ once a provider is set, since the profile's data provider tells which
    // gateways have accounts.
    void _computeSections();
    static std::vector<XJClinicalGatewayRef> _orderGatewaysForDisplay(std::vector<XJClinicalGatewayRef> gateways);
    // Returns null for the location section and for rows outside the lists, so callers have to
    // check the result.
    XJClinicalGatewayRef _gatewayAtIndexPath(UXIndexPath path) const;
    void _presentError(const KQErrorRef& error);
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }
    // Doesn't reload the table: the caller has to do so afterwards, or the rows on screen no
    // longer match sections_.
    void setProvider(XJClinicalProviderRef provider);

    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Zero until a provider has been set, then three.
    int64_t numberOfSectionsInTableView(UXTableView&) override { return static_cast<int64_t>(sections_.size()); }
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t) override { return std::nullopt; }
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    bool tableViewShouldDrawTopSeparatorForSection(UXTableView&, int64_t) override { return false; }
    bool tableViewShouldDrawBottomSeparatorForSection(UXTableView&, int64_t) override { return true; }

    // Change activities are accepted and ignored.
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;
    void _postOWDMetricForStartingVantrelSession();

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const XJClinicalProviderSearchResultRef& searchResult() const { return searchResult_; }
    // Store requests of this page that haven't been answered yet. Cache hits and sample lookups
    // aren't counted.
    int64_t fetchesInFlight() const { return fetchesInFlight_; }
    const XJClinicalProviderRef& provider() const { return provider_; }
    const std::vector<XJClinicalGatewayRef>& connectedGateways() const { return connectedGateways_; }
    const std::vector<XJClinicalGatewayRef>& unconnectedGateways() const { return unconnectedGateways_; }
    const std::vector<std::vector<std::string>>& sections() const { return sections_; }
    const std::shared_ptr<QVSpinnerView>& spinnerView() const { return spinnerView_; }

protected:
    // Protected, so outside code has to go through the factory, which also sets the table style,
    // the profile and the search result.
    QVClinicalProviderDetailsViewController() = default;

private:
    // Valid only while a shared_ptr owns the page.
    std::weak_ptr<QVClinicalProviderDetailsViewController> weakPage();
    void _beginLoginForGateway(const XJClinicalGatewayRef& gateway);
    std::shared_ptr<QVProfile> profile_;
    XJClinicalProviderSearchResultRef searchResult_;
    int64_t fetchesInFlight_ = 0;
    XJClinicalProviderRef provider_;
    // Both lists are in display order and share no gateway. Their sizes match the row counts of
    // sections_[2] and sections_[1].
    std::vector<XJClinicalGatewayRef> connectedGateways_, unconnectedGateways_;
    // One inner list per table section, holding the cell reuse identifier of each row.
    std::vector<std::vector<std::string>> sections_;
    std::shared_ptr<QVSpinnerView> spinnerView_;
};
