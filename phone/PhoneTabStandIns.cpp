/*
 * Supplies the tab bar's screens through a table of makers, along with placeholder tabs that log
 * the calls made on them as strings. Each placeholder's static maker constructs the object and
 * then runs setUp, which initialises the view controller and fixes its tab type and title. Badges
 * sit outside the tabs, in one map keyed by tab type behind a mutex, so two tabs of the same type
 * share a badge.
 */
#include "phone/PhoneTabStandIns.h"

#include <map>
#include <mutex>

#include "phone/Recents/XNRecentsTableViewController.h"
#include "phone/Voicemail/PHVoicemailNavigationController.h"
#include "phone/shared/Contacts/PHContactsViewController.h"
#include "phone/shared/Favorites/XNFavoritesTableViewController.h"
#include "phone/shared/Keypad/XNKeypadViewController.h"
#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(PhoneStandInTab)
KQ_REGISTER_CLASS(PhoneStandInContactsTab)
KQ_REGISTER_CLASS(PhoneStandInRecentsTab)

namespace {
struct Badges {
    std::mutex mutex;
    std::map<int64_t, PHBadge> byType;
};
Badges& badges() {
    return *KQShared<Badges>::get([] { return std::make_shared<Badges>(); });
}
}  // namespace

std::string PhoneTabTitle(int64_t type) {
    static const char* const titles[] = {"", "Favorites", "Recents", "Contacts", "Keypad", "Voicemail"};
    // The range check protects the array index: 5 gives "Voicemail", while 0, 6 or a negative type
    // gives an empty string.
    return type >= 1 && type <= 5 ? titles[type] : std::string();
}

std::shared_ptr<PhoneStandInTab> PhoneStandInTab::initWithTabViewType(int64_t type) {
    auto tab = std::shared_ptr<PhoneStandInTab>(new PhoneStandInTab());
    tab->setUp(type);
    return tab;
}

void PhoneStandInTab::setUp(int64_t type) {
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    type_ = type;
    title_ = PhoneTabTitle(type);
}

PHBadge PhoneStandInTab::classBadge(int64_t type) {
    auto& b = badges();
    std::lock_guard lock(b.mutex);
    auto found = b.byType.find(type);
    // A type whose badge was never set reads as PHBadgeZero, and find, unlike operator[], adds no
    // entry for it.
    return found == b.byType.end() ? PHBadgeZero : found->second;
}

void PhoneStandInTab::setBadge(PHBadge badge) {
    {
        auto& b = badges();
        std::lock_guard lock(b.mutex);
        b.byType[type_] = badge;
    }
    // Announced after the inner block has released the lock, since a listener that reads the badge
    // back through classBadge takes the same non-recursive mutex.
    PhoneBadgeChanged(this);
}

std::shared_ptr<PhoneStandInContactsTab> PhoneStandInContactsTab::init() {
    auto tab = std::shared_ptr<PhoneStandInContactsTab>(new PhoneStandInContactsTab());
    tab->setUp(PhoneTabViewTypeContacts);
    return tab;
}

void PhoneStandInContactsTab::addContactAnimated(const PCContactRef& contact, bool animated) {
    // A null contact is logged as "none", so an animated call with one records "add contact none
    // animated".
    calls.push_back(std::string("add contact ") + (contact ? contact->identifier() : "none") + (animated ? " animated" : ""));
}

void PhoneStandInContactsTab::popToRootViewControllerAnimated(bool animated) {
    calls.push_back(std::string("pop") + (animated ? " animated" : ""));
}

void PhoneStandInContactsTab::showCardForContactAnimated(const PCContactRef& contact, bool animated) {
    calls.push_back("card " + (contact ? contact->identifier() : std::string("none")) + (animated ? " animated" : ""));
}

std::shared_ptr<PhoneStandInRecentsTab> PhoneStandInRecentsTab::init() {
    auto tab = std::shared_ptr<PhoneStandInRecentsTab>(new PhoneStandInRecentsTab());
    tab->setUp(PhoneTabViewTypeRecents);
    tab->table_ = UXTableView::initWithFrameStyle({}, UXTableViewStyle::Plain);
    return tab;
}

PhoneTabFactory& PhoneTabFactories() {
    // Built on the first call and handed out by reference, so assigning a maker changes what later
    // callers get.
    static PhoneTabFactory factory{
        [] { return XNMakeFavoritesTab(); },
        [] { return XNMakeRecentsTab(); },
        [] { return XNMakeContactsTab(); },
        [] { return XNMakeKeypadTab(); },
        [] { return XNMakeVoicemailTab(); },
        [] { return PHVoicemailNavigationController::classBadge(); },
    };
    return factory;
}
