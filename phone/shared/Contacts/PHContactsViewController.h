#pragma once

// The Contacts tab: the contacts store's browsing screen set up for the
// phone app, with the tab's identity, a return to the list when the tab is
// tapped again, an optional restore of the last card across launches and
// opening a card from a search-result link. Main thread only; a link may
// come from any thread and is handled on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "phone/PHBadge.h"
#include "phone/PhoneBaseViewController.h"
#include "phone/shared/PhoneViewController.h"
#include "platform/contactsinterface/PCContactNavigationController.h"
#include "platform/core/KQURL.h"
#include "platform/ui/UXTabBarController.h"

inline constexpr const char PHContactsSaveAndLoadStateKey[] = "ContactsController.SaveAndLoadState";
inline constexpr const char PHContactsSavedKDUIDKey[] = "ContactsController.SavedKDUID";
// The query item of a search-result link that names the person's record number.
inline constexpr const char PHContactsSearchResultIdentifierQueryItem[] = "identifier";

class PHContactsViewController;

class PHContactsControllerDelegate {
public:
    virtual ~PHContactsControllerDelegate() = default;
    virtual void contactsControllerDidCancel(PHContactsViewController&) {}
    // None: the delegate does not answer.
    virtual std::optional<bool> contactsControllerShouldContinueAfterSelectingContact(const PCContactRef&) { return std::nullopt; }
};

class PHContactsViewController : public PCContactNavigationController,
                                 public PCContactNavigationControllerDelegate,
                                 public PhoneTabViewController,
                                 public PhoneTabItemSource,
                                 public PhoneBadgeable,
                                 public PhoneSnapshotting,
                                 public PhoneContactsScreen {
    KQ_CLASS(PHContactsViewController, PCContactNavigationController)

public:
    static std::shared_ptr<PHContactsViewController> initWithContactStore(PCContactStoreRef store);
    static std::shared_ptr<PHContactsViewController> initWithDataSourceAllowsLargeTitles(PCContactStoreRef store,
                                                                                       bool allowsLargeTitles);

    // The tab's item (the platform's contacts item, with its person glyph) and its title.
    std::optional<int64_t> tabBarSystemItem() const override { return 5; }
    std::optional<std::string> tabBarIconName() const override;
    int64_t tabViewType() const override { return PhoneTabViewTypeContacts; }
    PHBadge badge() const override { return PHBadge{true, 0}; }
    bool respondsToHandleURL() const override { return true; }
    void handleURL(const KQURL& url) override;
    bool shouldSnapshot() const override { return !contactListViewController()->isSearching(); }

    // What the tab bar asks of the Contacts tab.
    void addContactAnimated(const PCContactRef& contact, bool animated) override {
        PCContactNavigationController::addContactAnimated(contact, animated);
    }
    void popToRootViewControllerAnimated(bool animated) override {
        PCContactNavigationController::popToRootViewControllerAnimated(animated);
    }
    void startSearching() override { contactListViewController()->startSearching(); }
    std::shared_ptr<UXNavigationItem> listNavigationItem() const override { return contactListViewController()->navigationItem(); }
    void showCardForContactAnimated(const PCContactRef& contact, bool animated) override {
        PCContactNavigationController::showCardForContactAnimated(contact, animated);
    }

    bool checkedForSocialNetworkContacts() const { return checked_; }
    std::shared_ptr<PHContactsControllerDelegate> contactsControllerDelegate() const { return delegate_.lock(); }
    void setContactsControllerDelegate(const std::shared_ptr<PHContactsControllerDelegate>& d) { delegate_ = d; }

    // Selecting this tab when it is already selected pops to the list and answers no.
    bool tabBarControllerShouldSelectViewController(UXTabBarController& tabBar) override;
    bool shouldSaveAndRestoreState() const;
    PCContactRef savedPerson() const;
    void setSavedPerson(const PCContactRef& contact);
    void _restoreState();
    // The record number of a search-result link, strictly parsed: none when absent, malformed or out of range.
    static std::optional<int64_t> searchResultIdentifierOfURL(const KQURL& url);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void contactNavigationControllerDidCancel(PCContactNavigationController&) override;
    bool contactNavigationControllerShouldShowCardForContact(PCContactNavigationController&, const PCContactRef& contact) override;

protected:
    PHContactsViewController() = default;

private:
    void openSearchResult(const KQURL& url);

    bool checked_ = false;
    std::weak_ptr<PHContactsControllerDelegate> delegate_;
};

// The Contacts tab over the application services' suggested contact store.
std::shared_ptr<PHContactsViewController> XNMakeContactsTab();
