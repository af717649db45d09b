#pragma once

// The card behind a recent call, shared by the lists of recent calls: the
// contact's card (or one made up for the number), a business's place card
// when the number belongs to one, the participants of a group call, and a
// fresh card when the shown one saves another contact. The list supplies
// its model, metadata, suggested store and navigation. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "phone/Recents/PHContactViewController.h"
#include "phone/Ringset/Recents/PHRecentsController.h"
#include "platform/ui/UXNavigationController.h"

class PHRecentCallCards : public PCContactViewControllerDelegate {
public:
    // A known contact's card at once, else a business's place card or the number's card once the business lookup answers.
    void showCardForRecentCallAnimated(const QYRecentCallRef& call, bool animated);
    std::shared_ptr<PHContactViewController> contactViewControllerForRecentCall(const QYRecentCallRef& call);
    std::shared_ptr<PHContactViewController> contactViewControllerForRecentCallContact(const QYRecentCallRef& call,
                                                                                       const PCContactRef& contact);
    std::shared_ptr<UXViewController> multipleContactsViewControllerForRecentCall(const QYRecentCallRef& call);
    // One contact per participant, stored or made up, beside its handle.
    std::pair<std::vector<QYHandle>, std::vector<PCContactRef>> participantContactsForRecentCall(const QYRecentCall& call);
    void contactViewControllerDidCompleteWithContact(PCContactViewController& card, const PCContactRef& contact) override;
    // The number's geographic place in the metadata cache, if any.
    std::optional<std::string> geoLocationOfDestination(const WXMetadataDestinationID& destination);

protected:
    // Whether the card shows `contact` as a known one (with its linked contacts): by default when the
    // call was saved with a contact.
    virtual bool _cardShowsKnownContact(const QYRecentCall& call, const PCContact& contact) const;
    virtual PHRecentsControllerRef _cardRecentsController() const = 0;
    virtual WXMetadataCacheRef _cardMetadataCache() const = 0;
    virtual PCContactStoreRef _cardSuggestedContactStore() const = 0;
    virtual std::shared_ptr<UXNavigationController> _cardNavigationController() const = 0;
    // The list itself, held weakly by pending lookups and as the cards' delegate.
    virtual std::shared_ptr<PHRecentCallCards> _cardOwner() = 0;
};
