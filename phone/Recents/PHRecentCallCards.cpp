/*
 * Turns a recent call into a screen and pushes it on the list's navigation controller. A contact
 * is sought in the recents model, then in the metadata cache, and an empty one is made if both
 * fail; the card is then configured by whether the contact is known and whether the call has a
 * caller id. Calls saved without a contact identifier wait for a map item lookup before anything
 * is pushed. The cards report back to the list as their delegate, which lets a finished card be
 * swapped for a new one.
 */
#include "phone/Recents/PHRecentCallCards.h"

#include "phone/Recents/XNRecentsHeaderViewControllers.h"
#include "phone/Recents/XNRecentsTableViewController.h"
#include "phone/Ringset/Contacts/PCContact+Ringset.h"
#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/mapsinterface/PlaceViewController.h"
#include "platform/stores/telephony/WXMapItem.h"

std::optional<std::string> PHRecentCallCards::geoLocationOfDestination(const WXMetadataDestinationID& destination) {
    auto cache = _cardMetadataCache();
    // Without a cache, an entry or a stored location the answer is nullopt, and the caller leaves
    // the card's message alone.
    auto entry = cache ? cache->metadataForDestinationID(destination) : nullptr;
    return entry ? entry->metadataForProvider<WXGeoLocationMetadataCacheDataProvider>() : std::nullopt;
}

void PHRecentCallCards::showCardForRecentCallAnimated(const QYRecentCallRef& call, bool animated) {
    if (!call) return;
    // The card is made before the lookup starts, so the callback can push it without searching for
    // the contact again.
    auto card = contactViewControllerForRecentCall(call);
    if (!card) return;
    if (call->contactIdentifier() && !call->contactIdentifier()->empty()) {
        if (auto nav = _cardNavigationController()) nav->pushViewControllerAnimated(card, animated);
        return;
    }
    // The lookup may answer after the list is gone. Holding the list weakly lets it be freed
    // meanwhile, and the callback then pushes nothing.
    std::weak_ptr<PHRecentCallCards> weak = _cardOwner();
    WXMapItemForDestinationID(call->callerId(), [weak, call, card, animated](std::shared_ptr<WXMapItem> item) {
        auto list = weak.lock();
        auto nav = list ? list->_cardNavigationController() : nullptr;
        if (!nav) return;
        if (item) {
            // The place screen is created by class name, so a class that is not registered or is
            // of another type yields null and the number's card below is shown instead.
            const KQClass* cls = KQClass::named(XNPlaceViewControllerClassName);
            if (auto place = kq::as<PlaceViewController>(cls ? cls->create() : nullptr)) {
                place->setMapItem(item);
                auto header = XNRecentsMapItemHeaderViewController::init();
                header->setRecentCall(call);
                place->addAdditionalViewControllerAtPosition(header, 0);
                nav->pushViewControllerAnimated(place, animated);
                return;
            }
        }
        if (!call->callerId().empty()) {
            // The country code goes along with the number because a caller id in national form
            // does not name a destination by itself.
            auto destination = WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode(call->callerId(),
                                                                                                 call->isoCountryCode());
            if (auto place = destination ? list->geoLocationOfDestination(*destination) : std::nullopt)
                card->setMessage(*place);
        }
        nav->pushViewControllerAnimated(card, animated);
    });
}

std::shared_ptr<PHContactViewController> PHRecentCallCards::contactViewControllerForRecentCall(
    const QYRecentCallRef& call) {
    // The order matters: a stored contact beats one built from cached metadata, and the empty
    // contact guarantees that the next step has something to show.
    PCContactRef contact = _cardRecentsController()->contactForRecentCallKeyDescriptors(*call, PHRecentsControllerContactKeys());
    if (!contact) contact = PCMutableContactRingset::contactForRecentCallMetadataCache(*call, _cardMetadataCache());
    if (!contact) contact = PCMutableContact::init();
    return contactViewControllerForRecentCallContact(call, contact);
}

bool PHRecentCallCards::_cardShowsKnownContact(const QYRecentCall& call, const PCContact&) const {
    // Judges by the call alone; the contact parameter is there for overrides that need to look at
    // it.
    return call.contactIdentifier() && !call.contactIdentifier()->empty();
}

std::shared_ptr<PHContactViewController> PHRecentCallCards::contactViewControllerForRecentCallContact(
    const QYRecentCallRef& call, const PCContactRef& contact) {
    bool known = contact && _cardShowsKnownContact(*call, *contact);
    auto card = known ? PHContactViewController::viewControllerForContact(contact)
                      : PHContactViewController::viewControllerForUnknownContact(contact);
    if (!card) return nullptr;
    // Linked contacts are shown only for a known contact, as a made-up one has no stored links.
    if (known) card->setShouldShowLinkedContacts(true);
    if (!call->callerId().empty()) {
        // Adds one flag to the actions the card already has, so its other actions stay.
        card->setActions(card->actions() | 0x80);
        card->setContactStore(_cardSuggestedContactStore());
        // Must follow the card's creation with its contact, because marking the caller's property
        // does nothing without one.
        card->setRecentCall(call);
    } else {
        // With no caller id there is nothing to call back or save, so actions and editing go off
        // and a localized name tells a withheld number from an unknown caller.
        card->setAllowsActions(false);
        card->setAllowsEditing(false);
        card->setAlternateName(KQBundle::mainBundle()->localizedStringForKey(
            call->callerIdIsBlocked() ? "NO_CALLER_ID" : "UNKNOWN_CALLER", {}, "PHRecents"));
    }
    card->setContactHeaderViewController(XNRecentsContactHeaderViewController::initWithRecentCall(call));
    card->setDelegate(std::shared_ptr<PCContactViewControllerDelegate>(_cardOwner()));
    return card;
}

void PHRecentCallCards::contactViewControllerDidCompleteWithContact(PCContactViewController& card,
                                                                              const PCContactRef& contact) {
    auto nav = _cardNavigationController();
    if (!nav) return;
    // Only a card of this class remembers its call, and without the call no replacement can be
    // built.
    auto* page = dynamic_cast<PHContactViewController*>(&card);
    if (contact && contact != card.contact() && page && page->recentCall()) {
        // The replacement is built before the old card is popped, so a failure falls through to
        // the plain pop. Both steps skip animation, which makes the swap look like one card
        // changing in place.
        if (auto fresh = contactViewControllerForRecentCallContact(page->recentCall(), contact)) {
            nav->popViewControllerAnimated(false);
            nav->pushViewControllerAnimated(fresh, false);
            return;
        }
    }
    nav->popViewControllerAnimated(true);
}

std::pair<std::vector<QYHandle>, std::vector<PCContactRef>> PHRecentCallCards::participantContactsForRecentCall(
    const QYRecentCall& call) {
    std::vector<std::string> keys = PHRecentsControllerContactKeys();
    // The two vectors run in parallel: each pass adds exactly one handle and one contact, so index
    // i in both is the same participant even when the contact is empty.
    std::pair<std::vector<QYHandle>, std::vector<PCContactRef>> out;
    for (const auto& handle : call.remoteParticipantHandles()) {
        auto tu = QYHandleRingset::tuHandle(handle);
        PCContactRef contact = _cardRecentsController()->contactForHandleKeyDescriptorsRecentCall(tu, keys, call);
        if (!contact)
            contact = PCMutableContactRingset::contactForHandleIsoCountryCodeMetadataCache(tu, call.isoCountryCode(),
                                                                                         _cardRecentsController()->metadataCache());
        if (!contact) contact = PCMutableContact::init();
        out.first.push_back(handle);
        out.second.push_back(contact);
    }
    return out;
}

std::shared_ptr<UXViewController> PHRecentCallCards::multipleContactsViewControllerForRecentCall(
    const QYRecentCallRef& call) {
    auto [handles, contacts] = participantContactsForRecentCall(*call);
    if (contacts.empty()) return nullptr;
    const KQClass* cls = KQClass::named(XNParticipantsListClassName);
    auto object = cls ? cls->create() : nullptr;
    // This raw pointer is only a view of the object, which the shared pointer keeps alive and
    // which is returned as a view controller.
    auto* listing = dynamic_cast<XNParticipantsListing*>(object.get());
    if (!listing) return nullptr;
    listing->setContactArrayContactHandles(contacts, handles);
    return std::dynamic_pointer_cast<UXViewController>(object);
}
