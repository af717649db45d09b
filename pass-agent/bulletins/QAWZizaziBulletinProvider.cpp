/*
 * Keeps the bulletins in a map by record ID and mirrors changes to the bulletin service through a
 * proxy. Inserts and removals update the map first and then tell the proxy, if there is one; the
 * service reads bulletins back through bulletinsWithRequestParameters. Clears run the other way:
 * the map is updated and the delegate told, with no call to the proxy. applyConnection must run
 * before changes can reach the service, but the map works without it.
 */
#include "pass-agent/bulletins/QAWZizaziBulletinProvider.h"

#include <algorithm>

#include "platform/kits/passes/QAFCompanionAgentConnection.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QKPasses.h"

KQ_REGISTER_SECURE_CODING(QAWZizaziBulletinProvider)

namespace {

std::string actionText(const KQBulletinRequestRef& b) {
    // Used for logging only; "(null)" stands for a missing action or a missing URL.
    return b->defaultAction && b->defaultAction->launchURL ? *b->defaultAction->launchURL : std::string("(null)");
}

std::string buttonsText(const KQBulletinRequestRef& b) {
    std::string text = "(";
    // A length above 1 means something already follows the opening bracket, so a separator is due:
    // "(Open, Later)".
    for (const auto& button : b->buttons) text += (text.size() > 1 ? ", " : "") + button.title;
    return text + ")";
}

std::string proxyText(const std::shared_ptr<KQBulletinDataProviderProxy>& proxy) {
    return proxy ? proxy->description() : std::string("(null)");
}

// Newest first.
std::vector<KQBulletinRequestRef> byDateDescending(const std::map<std::string, KQBulletinRequestRef>& bulletins) {
    std::vector<KQBulletinRequestRef> sorted;
    for (const auto& [id, b] : bulletins) sorted.push_back(b);
    // The sort is stable over a map ordered by record ID, so bulletins with equal dates come out
    // in the same order each time.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a->date.timeIntervalSinceReferenceDate() > b->date.timeIntervalSinceReferenceDate();
    });
    return sorted;
}

}  // namespace

std::shared_ptr<QAWZizaziBulletinProvider> QAWZizaziBulletinProvider::init() { return initWithDelegate({}); }

std::shared_ptr<QAWZizaziBulletinProvider> QAWZizaziBulletinProvider::initWithDelegate(
    std::weak_ptr<QAWBulletinProviderDelegate> delegate) {
    auto provider = std::shared_ptr<QAWZizaziBulletinProvider>(new QAWZizaziBulletinProvider());
    provider->delegate_ = std::move(delegate);
    return provider;
}

std::shared_ptr<QAWZizaziBulletinProvider> QAWZizaziBulletinProvider::initWithCoder(KQCoder& coder) {
    // The provider starts without delegate or proxy, since neither is archived; the owner sets
    // them after decoding.
    auto provider = init();
    KQValue stored = coder.decodeObjectOfClassesForKey({KQValueClasses::mutableDictionary(), KQBulletinRequest::kqClass()},
                                                       "bulletins");
    for (const auto& [key, value] : stored.dictionaryValue()) {
        auto bulletin = value.objectAs<KQBulletinRequest>();
        // An entry whose key is not a string or whose value is not a bulletin is skipped, and the
        // others are still restored.
        if (key.isString() && bulletin) provider->bulletins_[key.stringValue()] = bulletin;
    }
    return provider;
}

void QAWZizaziBulletinProvider::encodeWithCoder(KQCoder& coder) const {
    KQDictionary stored;
    for (const auto& [id, bulletin] : bulletins_) stored.set(id, KQValue(bulletin));
    coder.encodeObjectForKey(stored, "bulletins");
}

std::vector<KQBulletinSortDescriptor> QAWZizaziBulletinProvider::sortDescriptors() const { return {{"date", false}}; }

std::shared_ptr<KQBulletinSectionInfo> QAWZizaziBulletinProvider::defaultSectionInfo() const {
    auto info = KQBulletinSectionInfo::defaultSectionInfoForType(0);
    info->pushSettings = 45;
    return info;
}

KQBulletinSectionParameters QAWZizaziBulletinProvider::sectionParameters() const { return {.messageNumberOfLines = 4}; }

KQValue QAWZizaziBulletinProvider::clearedInfoForBulletins(const std::vector<KQBulletinRequestRef>& bulletins,
                                                           const KQValue&) {
    // The proxy is not told to withdraw these, unlike in removeBulletin. Null entries are skipped.
    for (const auto& bulletin : bulletins)
        if (bulletin) bulletins_.erase(bulletin->recordID);
    // Called after the erase, so an archive made in response no longer holds the cleared
    // bulletins.
    if (auto d = delegate_.lock())
        d->bulletinProviderDidClearBulletins(std::static_pointer_cast<QAWZizaziBulletinProvider>(shared_from_this()));
    return {};
}

std::optional<std::vector<KQBulletinRequestRef>> QAWZizaziBulletinProvider::bulletinsWithRequestParameters(
    const KQBulletinRequestParameters& parameters, const std::optional<KQDate>&) {
    // No value means that this provider has nothing to do with the destination; the notification
    // center gets a list, even if it is empty.
    std::optional<std::vector<KQBulletinRequestRef>> answer;
    if (parameters.publisherDestination == KQBulletinPublisherDestinationNotificationCenter) {
        answer.emplace();
        for (const auto& b : byDateDescending(bulletins_)) {
            // The limit is inclusive: a bulletin dated exactly at sinceDate is still returned.
            if (parameters.sinceDate && b->date.timeIntervalSinceReferenceDate() <
                                            parameters.sinceDate->timeIntervalSinceReferenceDate())
                continue;
            // The list runs newest first, so the cap drops the oldest. Checking before adding
            // makes a maximum of 0 return an empty list.
            if (answer->size() >= parameters.maximumCount) break;
            answer->push_back(b);
        }
    }
    std::string listed = "(";
    if (answer)
        for (const auto& b : *answer) listed += (listed.size() > 1 ? ", " : "") + b->description();
    QAFNotice(QAFLogPayment(), "Zizazi bulletin provider request parameters: %{public}@ bulletins: %{public}@",
              "{destination " + std::to_string(parameters.publisherDestination) + "}", answer ? listed + ")" : "(null)");
    return answer;
}

void QAWZizaziBulletinProvider::applyConnection(const std::shared_ptr<ZMDataProviderConnection>& connection) {
    // With no connection the proxy stays as it was.
    if (!connection) return;
    proxy_ = connection->addDataProvider(std::static_pointer_cast<QAWZizaziBulletinProvider>(shared_from_this()));
}

void QAWZizaziBulletinProvider::cullBulletinsToCount(size_t count) {
    if (bulletins_.size() <= count) return;
    auto sorted = byDateDescending(bulletins_);
    // With 12 bulletins and a count of 10, entries 10 and 11, the two oldest, are removed. The
    // loop runs over the sorted copy, so erasing from the map does not disturb it, and each
    // removal is also withdrawn from the service.
    for (size_t i = count; i < sorted.size(); i++) removeBulletin(sorted[i]);
}

void QAWZizaziBulletinProvider::insertOrUpdateBulletin(const KQBulletinRequestRef& bulletin) {
    if (!bulletin) return;
    // Must be read before the assignment below, which creates the entry; afterwards every bulletin
    // would look like an update.
    const bool existed = bulletins_.count(bulletin->recordID) > 0;
    bulletins_[bulletin->recordID] = bulletin;
    auto p = proxy();
    if (existed) {
        QAFNotice(QAFLogPayment(), "Modifying Bulletin: %{public}@, Proxy: %{public}@, Action: %{public}@ Buttons: %{public}@",
                  bulletin->description(), proxyText(p), actionText(bulletin), buttonsText(bulletin));
        if (p) p->modifyBulletin(bulletin);
    } else {
        QAFNotice(QAFLogPayment(), "Adding Bulletin: %{public}@, Proxy: %{public}@, Action: %{public}@ Buttons: %{public}@",
                  bulletin->description(), proxyText(p), actionText(bulletin), buttonsText(bulletin));
        if (p) p->addBulletin(bulletin, true);
    }
}

void QAWZizaziBulletinProvider::removeBulletin(const KQBulletinRequestRef& bulletin) {
    if (!bulletin) return;
    auto p = proxy();
    QAFNotice(QAFLogPayment(), "Removing Bulletin: %{public}@, Proxy: %{public}@, Action: %{public}@",
              bulletin->description(), proxyText(p), actionText(bulletin));
    // Copied because the argument may refer to the map's own entry, which the erase destroys; the
    // ID is still needed for the withdrawal.
    const std::string recordID = bulletin->recordID;
    bulletins_.erase(recordID);
    if (p) p->withdrawBulletinsWithRecordID(recordID);
}

void QAWZizaziBulletinProvider::insertZizaziBulletinWithTitle(const std::string& title,
                                                              const std::optional<std::string>& message,
                                                              const std::optional<std::string>& defaultButtonTitle,
                                                              const std::optional<std::string>& dismissButtonTitle,
                                                              const std::optional<std::string>& actionURL,
                                                              const std::shared_ptr<QKPass>& pass) {
    // A missing message is left out of the list, while an empty one is hashed as a second item.
    // Neither pass nor URL takes part, so the same text for another pass replaces the bulletin
    // along with its pass ID and action.
    std::vector<std::string> items{title};
    if (message) items.push_back(*message);
    // Equal title and message share one record on purpose: a repeat replaces the earlier one.
    const std::string recordID = std::to_string(static_cast<int64_t>(QKCombinedHash(QKHashStartingValue, items)));
    auto bulletin = KQBulletinRequest::init();
    bulletin->publisherBulletinID = recordID;
    bulletin->recordID = recordID;
    bulletin->sectionID = kSectionIdentifier;
    bulletin->title = title;
    bulletin->message = message.value_or("");
    bulletin->date = KQDate::now();
    const bool hasUniqueID = pass && !pass->uniqueID.empty();
    // removeBulletinsForPassWithUniqueID finds bulletins by this entry. One inserted without a
    // pass, or with an empty ID, has no entry and is not matched there.
    if (hasUniqueID) bulletin->context.set(QKLedgraBulletinPassUniqueIdentifierKey, pass->uniqueID);
    std::string url;
    // The caller's URL comes first, then the provisioning page for the pass, then the general one.
    // A bulletin therefore has a default action in each case.
    if (actionURL) {
        url = *actionURL;
    } else if (hasUniqueID) {
        url = QAFCompanionAgentConnection::watchProvisioningURLForPaymentPass(pass->uniqueID);
    } else {
        url = QAFCompanionAgentConnection::watchProvisioningURL();
    }
    bulletin->defaultAction = KQBulletinAction{url};
    // Buttons come as a pair or not at all: a dismiss title without a default title is ignored.
    // The first button repeats the default action, and the second has none.
    if (defaultButtonTitle) {
        bulletin->buttons.push_back({*defaultButtonTitle, bulletin->defaultAction});
        bulletin->buttons.push_back({dismissButtonTitle.value_or(""), std::nullopt});
    }
    // The removal goes by record ID, not by URL. It makes insertOrUpdateBulletin find no existing
    // entry, so the service gets a withdrawal and a new bulletin where it would otherwise get a
    // modification.
    if (actionURL) {
        QAFNotice(QAFLogPayment(), "Removing bulletin with action URL %{public}@", *actionURL);
        removeBulletin(bulletin);
    }
    insertOrUpdateBulletin(bulletin);
}

void QAWZizaziBulletinProvider::removeBulletinsForPassWithUniqueID(const std::string& uniqueID) {
    // removeBulletin erases from bulletins_, which would invalidate the iterator of a loop over
    // the map itself.
    const auto copy = bulletins_;
    for (const auto& [id, bulletin] : copy) {
        KQValue v = bulletin->context.get(QKLedgraBulletinPassUniqueIdentifierKey);
        // Bulletins without a pass ID fail the string test and stay. All matches are removed,
        // since one pass can have several bulletins with different texts.
        if (v.isString() && v.stringValue() == uniqueID) removeBulletin(bulletin);
    }
}
