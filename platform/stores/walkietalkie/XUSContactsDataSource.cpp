/*
 * Reads and writes the walkie-talkie list in the preferences and turns its entries into contacts.
 * XUSContacts keeps no copy, so each read goes back to the preferences, and separate instances see
 * the same list. The data source looks entries up in the contact store and passes two
 * notifications on to its delegate. Storing a list posts nothing by itself; the testing functions
 * post after they write.
 */
#include "platform/stores/walkietalkie/XUSContactsDataSource.h"

#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(XUSContacts)
KQ_REGISTER_CLASS(XUSContactsDataSource)

namespace {
constexpr const char kContactsDidChange[] = "XUSContactsDidChangeNotification";
constexpr const char kRecencyDidChange[] = "XUSRecencyDidChangeNotification";
}  // namespace

KQ_LOG_HANDLE(XUSLogDefault, "com.orvane.cuplink", "default")

void _XUSInitializeLogging() { (void)XUSLogDefault(); }

std::shared_ptr<XUSContacts> XUSContacts::init() { return std::shared_ptr<XUSContacts>(new XUSContacts()); }

KQArray XUSContacts::entries() const {
    auto preferences = KQPreferences::sharedInstance();
    preferences->synchronize(XUSContactsDomain);
    KQValue list = preferences->valueForKey(XUSContactsDomain, XUSContactsKey);
    // A missing value, or one that is not an array, reads as an empty list.
    return list.isArray() ? list.arrayValue() : KQArray{};
}

void XUSContacts::setEntries(const KQArray& entries) {
    KQPreferences::sharedInstance()->setValueForKey(XUSContactsDomain, XUSContactsKey, entries);
}

std::shared_ptr<XUSContactsDataSource> XUSContactsDataSource::initWithContactStoreContacts(PCContactStoreRef store,
                                                                                         std::shared_ptr<XUSContacts> contacts) {
    auto source = std::shared_ptr<XUSContactsDataSource>(new XUSContactsDataSource());
    source->store_ = std::move(store);
    source->contacts_ = std::move(contacts);
    // The notification center holds the blocks below. A strong reference in them would keep the
    // source alive, and its destructor, which removes them, would never run.
    std::weak_ptr<XUSContactsDataSource> weak = source;
    auto& center = KQNotificationCenter::defaultCenter();
    source->tokens_.push_back(center.addObserverForName(kContactsDidChange, nullptr, KQQueue::main(), [weak](const KQNotification&) {
        if (auto self = weak.lock())
            if (auto delegate = self->delegate()) delegate->contactsDidChange(*self);
    }));
    source->tokens_.push_back(center.addObserverForName(kRecencyDidChange, nullptr, KQQueue::main(), [weak](const KQNotification&) {
        if (auto self = weak.lock())
            if (auto delegate = self->delegate()) delegate->recencyDidChange(*self);
    }));
    return source;
}

XUSContactsDataSource::~XUSContactsDataSource() {
    for (const auto& token : tokens_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

// Keeps the order of the stored list and does no sorting of its own.
std::vector<PCContactRef> XUSContactsDataSource::sortedContacts() {
    static const std::vector<std::string> keys{PCContactGivenNameKey, PCContactMiddleNameKey,   PCContactFamilyNameKey,
                                               PCContactOrganizationNameKey, PCContactPhoneNumbersKey, PCContactEmailAddressesKey};
    std::vector<PCContactRef> out;
    for (const auto& entry : contacts_->entries()) {
        if (!entry.isDictionary()) continue;
        const KQDictionary& d = entry.dictionaryValue();
        // Without a store, an entry that has an identifier can still be answered through its
        // handle. With a store, a failed lookup drops the entry, and its handle is not tried.
        if (d.get("identifier").isString() && store_) {
            if (auto contact = store_->unifiedContactWithIdentifierKeysToFetchError(d.get("identifier").stringValue(), keys, nullptr))
                out.push_back(contact);
        } else if (d.get("handle").isString()) {
            auto unknown = PCMutableContact::init();
            unknown->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(
                std::nullopt, PCPhoneNumber{d.get("handle").stringValue()})});
            out.push_back(unknown);
        }
    }
    return out;
}

void XUSContactsDataSource::removeContact(const PCContactRef& contact) {
    if (!contact) return;
    // The runtime type tells the two kinds apart, since sortedContacts builds a PCMutableContact
    // for an entry that has only a number. Such a contact is matched by its first phone number,
    // any other by its identifier.
    bool unknown = dynamic_cast<const PCMutableContact*>(contact.get()) != nullptr;
    std::string handle = unknown && !contact->phoneNumbers().empty() ? contact->phoneNumbers().front().value.stringValue : "";
    KQArray kept;
    for (const auto& entry : contacts_->entries()) {
        const KQDictionary& d = entry.dictionaryValue();
        bool same = unknown ? d.get("handle") == KQValue(handle) : d.get("identifier") == KQValue(contact->identifier());
        // Every matching entry goes, not just the first, and the rest keep their order.
        if (!same) kept.add(entry);
    }
    contacts_->setEntries(kept);
}

void XUSContactsTesting::setEntries(const KQArray& entries) {
    XUSContacts::init()->setEntries(entries);
    // Posted after the write, so a delegate that reads the list in reply finds the new one.
    KQNotificationCenter::defaultCenter().postNotificationName(kContactsDidChange);
}

void XUSContactsTesting::postRecencyChange() { KQNotificationCenter::defaultCenter().postNotificationName(kRecencyDidChange); }
