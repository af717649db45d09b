/*
 * Turns the contact browsing screen into a tab and adds a pop to the list on a repeated tap, a
 * remembered last card and opening a card from a link. The tab is made its own contact delegate,
 * so the should-show callback is where a contact's identifier gets saved, and viewDidLoad is where
 * it is read back. One boolean preference gates both the save and the restore. A link is moved to
 * the main queue, parsed, looked up by record number and then shown by the same call as a restored
 * card.
 */
#include "phone/shared/Contacts/PHContactsViewController.h"

#include <charconv>

#include "phone/PhoneApplication.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/PhoneViewController.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(PHContactsViewController)

std::shared_ptr<PHContactsViewController> PHContactsViewController::initWithContactStore(PCContactStoreRef store) {
    return initWithDataSourceAllowsLargeTitles(std::move(store), true);
}

std::shared_ptr<PHContactsViewController> PHContactsViewController::initWithDataSourceAllowsLargeTitles(PCContactStoreRef store,
                                                                                                     bool allowsLargeTitles) {
    auto tab = std::shared_ptr<PHContactsViewController>(new PHContactsViewController());
    tab->_initContactNavigationController(std::move(store), allowsLargeTitles);
    tab->allowsCardDeletion = true;
    tab->allowsCardEditing = true;
    tab->allowsContactBlocking = true;
    // The tab acts as its own delegate, which routes the cancel and should-show callbacks below to
    // it. This needs an existing shared pointer to the tab, so it cannot move into the
    // constructor.
    tab->setContactDelegate(tab);
    PhoneViewController::initializeIconAndTitle(*tab);
    return tab;
}

std::optional<std::string> PHContactsViewController::tabBarIconName() const {
    auto bundle = KQBundle::mainBundle();
    // Without a main bundle the result is an empty string and not nullopt, so the optional holds a
    // value either way.
    return bundle ? bundle->localizedStringForKey("CONTACTS_TITLE", {}, "General") : std::string();
}

void PHContactsViewController::viewDidLoad() {
    PCContactNavigationController::viewDidLoad();
    contactListViewController()->showsMeBanner = true;
    _restoreState();
}

void PHContactsViewController::viewDidAppear(bool animated) {
    PCContactNavigationController::viewDidAppear(animated);
    // The view can appear many times. The flag is set before the check starts and is not reset
    // here, so one tab instance asks for the check once.
    if (checked_) return;
    checked_ = true;
    checkForSocialNetworkContactsWithDelayAllowAlert(0.5, true);
}

bool PHContactsViewController::tabBarControllerShouldSelectViewController(UXTabBarController& tabBar) {
    // When another tab is selected this is an ordinary switch and the navigation stack is left as
    // it was.
    if (tabBar.selectedViewController().get() != this) return true;
    popToRootViewControllerAnimated(true);
    return false;
}

bool PHContactsViewController::shouldSaveAndRestoreState() const {
    KQValue value = PHPreferencesGetValueInDomain(PHContactsSaveAndLoadStateKey, PHPhoneAppPreferencesDomain);
    // A missing value or one of another type counts as off, so nothing is saved or restored until
    // the preference holds a true boolean.
    return value.isBool() && value.boolValue();
}

PCContactRef PHContactsViewController::savedPerson() const {
    KQValue saved = PHPreferencesGetValueInDomain(PHContactsSavedKDUIDKey, PHPhoneAppPreferencesDomain);
    if (!saved.isString()) return nullptr;
    auto store = PhoneApplication::contactStore();
    if (!store) return nullptr;
    KQErrorRef error;
    auto contact = store->unifiedContactWithIdentifierKeysToFetchError(saved.stringValue(),
                                                                      PCContactViewController::descriptorForRequiredKeys(), &error);
    // Finding no contact is not an error by itself: only a fetch that reported one is logged, and
    // the caller gets null in both cases.
    if (!contact && error)
        KQLogError(PHDefaultLog(), "Unable to fetch contact with identifier from saved store: %@", error->description());
    return contact;
}

void PHContactsViewController::setSavedPerson(const PCContactRef& contact) {
    // A null contact leaves the identifier saved earlier in place; it does not clear it.
    if (!contact) return;
    PHPreferencesSetValueInDomain(PHContactsSavedKDUIDKey, KQValue(contact->identifier()), PHPhoneAppPreferencesDomain);
}

void PHContactsViewController::_restoreState() {
    if (!shouldSaveAndRestoreState()) return;
    // A saved contact that can no longer be fetched comes back as null, and the list then simply
    // stays on top.
    if (auto contact = savedPerson()) showCardForContactAnimated(contact, false);
}

void PHContactsViewController::contactNavigationControllerDidCancel(PCContactNavigationController&) {
    // The strong reference keeps the tab alive through the dismissal and the delegate call, either
    // of which may drop its last other owner.
    auto self = kq::as<PHContactsViewController>(shared_from_this());
    if (auto presenter = presentingViewController()) presenter->dismissViewControllerAnimatedCompletion(true, {});
    if (auto d = delegate_.lock()) d->contactsControllerDidCancel(*self);
}

bool PHContactsViewController::contactNavigationControllerShouldShowCardForContact(PCContactNavigationController&,
                                                                                   const PCContactRef& contact) {
    // Showing is the default, and only a delegate that returns a value can change it. A refusal
    // also skips the save, so the stored identifier stays that of a card that was allowed to show.
    bool show = true;
    if (auto d = delegate_.lock())
        if (auto answer = d->contactsControllerShouldContinueAfterSelectingContact(contact)) show = *answer;
    if (show && shouldSaveAndRestoreState()) setSavedPerson(contact);
    return show;
}

std::optional<int64_t> PHContactsViewController::searchResultIdentifierOfURL(const KQURL& url) {
    auto text = url.queryValue(PHContactsSearchResultIdentifierQueryItem);
    if (!text || text->empty()) return std::nullopt;
    int64_t value = 0;
    // For "12x" the parse yields 12 but stops at the x, so the end pointer is what rejects it; a
    // number that is too large is reported through the error code instead.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // A plus sign, spaces, trailing characters or a number past 64 bits name no person.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

void PHContactsViewController::handleURL(const KQURL& url) {
    std::weak_ptr<PHContactsViewController> weak = kq::as<PHContactsViewController>(shared_from_this());
    auto work = [weak, url] {
        if (auto self = weak.lock()) self->openSearchResult(url);
    };
    // On the main queue the work runs directly, because a sync onto the queue already running
    // would wait for itself. From elsewhere the call returns once the link has been handled.
    if (KQQueue::main()->isCurrent()) work();
    else KQQueue::main()->sync(work);
}

void PHContactsViewController::openSearchResult(const KQURL& url) {
    auto identifier = searchResultIdentifierOfURL(url);
    KQLogDefault(PHDefaultLog(), "PHContactsViewController opening URL %@ (identifier: %@)", url.absoluteString(),
                 identifier ? std::to_string(*identifier) : std::string("(null)"));
    // -1 parses as a number but is treated as naming no person, so it stops here like a malformed
    // identifier.
    if (!identifier || *identifier == -1) return;
    auto app = std::dynamic_pointer_cast<PhoneApplication>(UXApplication::sharedApplication());
    auto cardfile = app ? app->cardfile() : nullptr;
    auto person = cardfile ? cardfile->personWithRecordID(*identifier) : nullptr;
    KQLogDefault(PHDefaultLog(), "PHContactsViewController found a person to open for search: %@",
                 person ? person->description() : std::string("(null)"));
    if (!person) return;
    auto store = PhoneApplication::contactStore();
    KQErrorRef error;
    auto contact = store ? store->unifiedContactWithIdentifierKeysToFetchError(
                               person->identifier(), PCContactViewController::descriptorForRequiredKeys(), &error)
                         : nullptr;
    // The fetch may fail or there may be no store. The person found in the cardfile is then shown
    // itself, so the contact is not null from here on.
    if (!contact) contact = person;
    KQLogDefault(PHDefaultLog(), "PHContactsViewController converted the person to a contact and will show for %@",
                 contact->description());
    showCardForContactAnimated(contact, false);
}

std::shared_ptr<PHContactsViewController> XNMakeContactsTab() {
    return PHContactsViewController::initWithContactStore(XNApplicationServices::sharedInstance()->suggestedContactStore());
}
