#pragma once

// The contacts store's browsing screen: a navigation stack over the contact
// list (with the own-card banner and searching) that opens contact cards.
// Its switches are kept as data; the social-network contacts check is
// recorded. The delegate decides whether a card opens. Main thread only.

#include <memory>
#include <optional>

#include "platform/contactsinterface/PCContactViewController.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/ui/UXNavigationController.h"

class PCContactNavigationController;

class PCContactNavigationControllerDelegate {
public:
    virtual ~PCContactNavigationControllerDelegate() = default;
    virtual void contactNavigationControllerDidCancel(PCContactNavigationController&) {}
    virtual bool contactNavigationControllerShouldShowCardForContact(PCContactNavigationController&, const PCContactRef&) {
        return true;
    }
    virtual bool contactNavigationControllerShouldPerformDefaultActionForContactProperty(PCContactNavigationController&) {
        return true;
    }
    virtual bool contactNavigationControllerCanSelectContact(PCContactNavigationController&, const PCContactRef&) { return true; }
};

// The list at the root of the stack.
class PCContactListViewController : public UXViewController {
    KQ_CLASS(PCContactListViewController, UXViewController)

public:
    static std::shared_ptr<PCContactListViewController> init();
    bool showsMeBanner = false;
    bool isSearching() const { return searching_; }
    void startSearching() { searching_ = true; }
    void stopSearching() { searching_ = false; }

protected:
    PCContactListViewController() = default;

private:
    bool searching_ = false;
};

class PCContactNavigationController : public UXNavigationController {
    KQ_CLASS(PCContactNavigationController, UXNavigationController)

public:
    static std::shared_ptr<PCContactNavigationController> initWithDataSourceAllowsLargeTitles(PCContactStoreRef dataSource,
                                                                                           bool allowsLargeTitles);
    const PCContactStoreRef& dataSource() const { return dataSource_; }
    bool allowsLargeTitles() const { return allowsLargeTitles_; }
    // Switches, data only.
    bool allowsCardDeletion = false;
    bool allowsCardEditing = false;
    bool allowsContactBlocking = false;
    std::shared_ptr<PCContactNavigationControllerDelegate> contactDelegate() const { return contactDelegate_.lock(); }
    void setContactDelegate(const std::shared_ptr<PCContactNavigationControllerDelegate>& d) { contactDelegate_ = d; }
    const std::shared_ptr<PCContactListViewController>& contactListViewController() const { return list_; }

    // A card on top of the list, when the delegate agrees.
    void showCardForContactAnimated(const PCContactRef& contact, bool animated);
    // The new-contact card for a contact not yet stored.
    void addContactAnimated(const PCContactRef& contact, bool animated);
    // Recorded: how often it was asked, and the last delay and alert switch.
    void checkForSocialNetworkContactsWithDelayAllowAlert(double delay, bool allowAlert);
    int64_t socialNetworkChecks() const { return socialChecks_; }
    std::optional<std::pair<double, bool>> lastSocialNetworkCheck() const { return lastSocialCheck_; }
    // The person dismisses the list.
    void _cancel();

protected:
    PCContactNavigationController() = default;
    void _initContactNavigationController(PCContactStoreRef dataSource, bool allowsLargeTitles);

private:
    PCContactStoreRef dataSource_;
    bool allowsLargeTitles_ = true;
    std::weak_ptr<PCContactNavigationControllerDelegate> contactDelegate_;
    std::shared_ptr<PCContactListViewController> list_;
    int64_t socialChecks_ = 0;
    std::optional<std::pair<double, bool>> lastSocialCheck_;
};
