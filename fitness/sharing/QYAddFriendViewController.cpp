/*
 * Drives a screen that gathers recipients in an address field, offers contacts in a table below it
 * and sends them invitations. The table switches between reachable suggestions and plain search
 * results, and showSuggestions_ decides which list the data source reads. An opening search for
 * "*" supplies the people whose addresses are checked to build the suggestions. Additions to the
 * field come back through its add callback, which enforces the friend limit and starts a
 * reachability check for the new atom. Send checks all addresses again and goes ahead only when
 * each one still qualifies, then folds the replies into one outcome.
 */
#include "fitness/sharing/QYAddFriendViewController.h"

#include <algorithm>
#include <limits>
#include <set>

#include "fitness/sharing/SharingAlerts.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/KQString+QYAdditions.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/kits/compose/MXRecipientTableViewCell.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSReachabilityManager.h"
#include "fitness/shell/FitnessOWDReporter.h"
#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/stores/contacts/PCMonogrammer.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/log/KQLog.h"
#include "platform/kits/messages/QLXDaemonController.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollViewKeyboardDismiss.h"

KQ_REGISTER_CLASS(QYAddFriendViewController)
KQ_REGISTER_CLASS(QYContactWithReachableDestination)

namespace {

std::string appText(const std::string& key) { return qy::detail::localizedAppString(key); }

// The contact picker's mode, the search manager's settings: the platform's numbers.
constexpr int64_t kAutocompleteSearchType = 1;
constexpr int64_t kSearchTypes = 17;
// Replaces kSearchTypes once the opening search has been turned into suggestions, so the typed
// searches after that run with this value.
constexpr int64_t kSuggestedSearchTypes = 19;
constexpr int64_t kImplicitGroupThreshold = 2;
constexpr int64_t kCurrentContextPresentation = 3;

}  // namespace

// Serves two ends: it is listed among the user's own addresses, and it names the sender of the
// invitations.
std::optional<std::string> MessagingCallerID() { return QLXPreferredAccountDisplayName(); }

std::shared_ptr<QYAddFriendViewController> QYAddFriendViewController::initWithFriendListManagerFriendManager(
    std::shared_ptr<KSFriendListSectionManager> friendListManager, std::shared_ptr<QYFriendManager> friendManager) {
    auto screen = std::shared_ptr<QYAddFriendViewController>(new QYAddFriendViewController());
    screen->_initWithLayoutNameBundle(std::nullopt, nullptr);
    screen->friendListManager_ = std::move(friendListManager);
    screen->friendManager_ = std::move(friendManager);
    // Taken once, at creation. The list goes to the opening search, so that people who are already
    // friends or pending count as chosen there.
    if (screen->friendListManager_)
        for (const auto& destination : screen->friendListManager_->destinationsOfActiveOrPendingFriends())
            screen->currentFriendDestinations_.push_back(destination);
    // Each reachability query goes to both managers. Which service wins for an address is settled
    // by _preferredServiceIdentifierForDestinationInReachableDestinationsByService and not by the
    // order here.
    screen->reachabilityManagers_ = {KSReachabilityManager::sharedInstanceForServiceIdentifier(kKSNimbrelServiceIdentifier),
                                     KSReachabilityManager::sharedInstanceForServiceIdentifier(kKSChirvaServiceIdentifier)};
    QLXDaemonController::sharedInstance().addListenerIDCapabilities(kQYAddFriendListenerID, kQLXListenerCapabilityAccounts);
    return screen;
}

// Undoes the two outside registrations: the daemon listener added by the factory and the font
// observer added in viewDidLoad.
QYAddFriendViewController::~QYAddFriendViewController() {
    QLXDaemonController::sharedInstance().removeListenerID(kQYAddFriendListenerID);
    KQNotificationCenter::defaultCenter().removeObserver(fontObserver_);
}

// ---- the view

void QYAddFriendViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::whiteColor());
    navigationItem()->setTitle(appText("SHARE_ACTIVITY"));

    recipientView_ = MXComposeRecipientView::initWithFrame({});
    recipientView_->setEditable(true);
    recipientView_->setAddresses({});
    recipientView_->setDelegate(std::static_pointer_cast<MXComposeRecipientViewDelegate>(self()));
    recipientView_->setShowsAddButton(true);
    recipientView_->setShowsSeparator(true);
    recipientView_->setLabel(appText("SHARE_INVITE_TO"));
    if (auto parent = navigationController()) recipientView_->setBackgroundColor(parent->view()->backgroundColor());

    searchManager_ = MXContactSearchManager::initWithAutocompleteSearchType(kAutocompleteSearchType);
    searchManager_->setSearchTypes(kSearchTypes);
    searchManager_->setImplicitGroupCreationThreshold(kImplicitGroupThreshold);
    searchManager_->setIncludeUpcomingEventMembers(true);
    // Gathered once per screen and kept in two forms: the raw addresses go to each search as
    // already chosen, the sanitised ones are what Send compares with. An account added while the
    // screen is open is not picked up.
    currentAccountAddresses_ = _destinationAddressesForCurrentAccount();
    // Compared sanitised, as the destinations are.
    for (const auto& address : currentAccountAddresses_) sanitizedAccountAddresses_.push_back(KSContactSanitizedDestination(address));
    monogrammer_ = PCMonogrammer::initWithStyleDiameter(0, 32);

    // One picker is built here and presented again each time the field's add button is used.
    peoplePicker_ = PCContactPickerViewController::init();
    peoplePicker_->setDelegate(std::static_pointer_cast<PCContactPickerDelegate>(self()));
    peoplePicker_->hidesPromptInLandscape = true;
    peoplePicker_->allowsEditing = true;
    peoplePicker_->allowsCancel = true;
    peoplePicker_->displayedPropertyKeys = {PCContactEmailAddressesKey, PCContactPhoneNumbersKey};
    peoplePicker_->keysEnablingContact = {PCContactEmailAddressesKey, PCContactPhoneNumbersKey};
    // One address or number is always picked from the card, never the whole contact.
    peoplePicker_->selectsWholeContact = false;
    peoplePicker_->setModalPresentationStyle(kCurrentContextPresentation);

    tableView_ = UXTableView::initWithFrameStyle({}, UXTableViewStyle::Plain);
    tableView_->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<UXTableViewDelegate>(self()));
    setKeyboardDismissMode(*tableView_, UXScrollViewKeyboardDismissMode::OnDrag);
    tableView_->setTableFooterView(UXView::initWithFrame({}));
    tableView_->metrics().separatorStyle = 0;
    // Saved before the next line clears it. Search mode puts this colour back, and the hairlines
    // of the suggestion rows and their header are drawn in it.
    separatorColor_ = tableView_->metrics().separatorColor;
    tableView_->metrics().separatorColor = UXColor::clearColor();

    // One context serves all searches; its list of chosen addresses is replaced before each of
    // them.
    context_ = MXAutocompleteFetchContext::init();
    context_->setBundleIdentifiers({kMXRecentsDomainMail, kMXRecentsDomainMessages});
    context_->setPredictsBasedOnOutgoingInteraction(true);

    // Has to be false when the search starts. While it is, the search also passes the current
    // friends as chosen, cannot be replaced by another one, and ends in building the suggestions.
    finishedPopulatingSuggestions_ = false;
    // Started only after the field, the search manager, the context and the table exist, since the
    // search and its result handlers use all four.
    _searchForRecipientWithText("*");

    view()->addSubview(recipientView_);
    view()->addSubview(tableView_);
    recipientView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    tableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The keys are the names that the format strings below refer to, so a renamed key has to be
    // changed in both places.
    const std::map<std::string, std::shared_ptr<UXView>> views{{"_recipientView", recipientView_}, {"_tableView", tableView_}};
    std::vector<UXLayoutConstraintRef> constraints;
    // The vertical format has no bar at its front, which leaves the field's top open; the anchor
    // constraint further down ties it to the safe area.
    for (const char* format : {"H:|[_recipientView]|", "H:|[_tableView]|", "V:[_recipientView][_tableView]|"}) {
        auto made = UXLayoutConstraint::constraintsWithVisualFormat(format, {}, views);
        constraints.insert(constraints.end(), made.begin(), made.end());
    }
    composeInputLineHeight_ = recipientView_->heightAnchor().constraintEqualToConstant(MXComposeRecipientView::preferredHeight());
    // One step below the required priority of 1000, so the cap of 0.3 of the view's height wins
    // when the two conflict. In a view 600 high, a field that asks for 220 is held at 180 instead
    // of making the constraints unsatisfiable.
    composeInputLineHeight_->setPriority(999);
    constraints.push_back(recipientView_->topAnchor().constraintEqualToAnchor(view()->safeAreaLayoutGuide()->topAnchor()));
    constraints.push_back(composeInputLineHeight_);
    constraints.push_back(UXLayoutConstraint::constraintWithAnchors(recipientView_->heightAnchor(), UXLayoutRelation::LessThanOrEqual,
                                                                    view()->heightAnchor(), 0.3, 0));
    UXLayoutConstraint::activateConstraints(constraints);

    // The notification centre keeps the block until the destructor removes it. A strong hold in
    // the block would keep the destructor from ever running.
    std::weak_ptr<QYAddFriendViewController> weak = self();
    fontObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(UXContentSizeCategoryDidChangeNotification, nullptr, nullptr,
                                                                             [weak](const KQNotification&) {
                                                                                 if (auto screen = weak.lock()) screen->_fontSizeDidChange();
                                                                             });
}

// Writes the same constant as composeHeaderViewDidChangeSize, so a height the field reported
// earlier is replaced by the preferred one for the new font size.
void QYAddFriendViewController::_fontSizeDidChange() { composeInputLineHeight_->setConstant(MXComposeRecipientView::preferredHeight()); }

void QYAddFriendViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    // The screen owns the Send button through sendItem_, and the button owns its action. A strong
    // capture would close that circle and keep the screen alive.
    std::weak_ptr<QYAddFriendViewController> weak = self();
    // Made anew at each appearance, so the member names the button now in the bar.
    // _doneButtonTapped disables and enables it through that member.
    sendItem_ = UXBarButtonItem::initWithTitleStyleAction(appText("SHARING_INVITE_SEND"), UXBarButtonItemStyle::Done, [weak](UXBarButtonItem&) {
        if (auto screen = weak.lock()) screen->_doneButtonTapped();
    });
    navigationItem()->setRightBarButtonItemAnimated(sendItem_, false);
    navigationItem()->setLeftBarButtonItemAnimated(UXBarButtonItem::initWithTitleStyleAction(appText("SHARING_CANCEL"), UXBarButtonItemStyle::Plain,
                                                                                            [weak](UXBarButtonItem&) {
                                                                                                if (auto screen = weak.lock()) screen->_cancelButtonTapped();
                                                                                            }),
                                                   false);
}

void QYAddFriendViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    recipientView_->reflowRecipients();
    // Runs at each appearance, so the field takes the keyboard again when the screen comes back,
    // and not just when it first opens.
    recipientView_->textView()->becomeFirstResponder();
}

void QYAddFriendViewController::composeHeaderViewDidChangeSize(MXComposeRecipientView&, GRSize size) {
    // The field gets its delegate in viewDidLoad before this constraint is made. A size reported
    // in between finds nothing to change and is dropped.
    if (composeInputLineHeight_) composeInputLineHeight_->setConstant(size.height);
}

// ---- keyboard and closing

// The frames stand below the bars before the constraints solve, so that the first pass starts where they end.
void QYAddFriendViewController::viewWillLayoutSubviews() {
    if (recipientView_ && tableView_) {
        // The toolkit's bar is drawn, not laid out: it stands its fixed height under the status bar while shown.
        const auto navigation = navigationController();
        // A hidden bar, or no navigation controller at all, adds nothing; the status bar's height
        // is still counted below.
        const double barHeight = navigation && !navigation->isNavigationBarHidden() ? UXNavigationBarHeight : 0;
        const double width = view()->bounds().width();
        GRRect field = recipientView_->frame();
        // With a bar of 44 and a status bar of 20 the field starts at y 64; if it is 50 high, the
        // table starts at 114. Only position and width are set, and both views keep their heights
        // for the constraints to settle.
        field = {field.x(), barHeight + UXApplication::sharedApplication()->statusBarFrame().height(), width, field.height()};
        recipientView_->setFrame(field);
        const GRRect table = tableView_->frame();
        tableView_->setFrame({table.x(), field.maxY(), width, table.height()});
    }
    UXViewController::viewWillLayoutSubviews();
}

void QYAddFriendViewController::_dismissKeyboard() { recipientView_->textView()->resignFirstResponder(); }

void QYAddFriendViewController::dismissAndTellDelegate() {
    // The dismissal or the delegate may let go of the last outside hold on the screen. This local
    // one keeps the object alive until the method returns.
    auto keep = self();
    if (auto parent = navigationController()) parent->dismissViewControllerAnimatedCompletion(true, nullptr);
    // Told as soon as the dismissal has been asked for, without waiting for a completion. The
    // delegate must not take the call to mean that the screen has left the display.
    if (auto listener = delegate()) listener->addFriendViewControllerDidDismiss(*this);
}

void QYAddFriendViewController::_cancelButtonTapped() {
    _dismissKeyboard();
    dismissAndTellDelegate();
}

void QYAddFriendViewController::presentFromParent(const std::shared_ptr<UXViewController>& controller) {
    // The navigation controller presents, not this screen. Without one, nothing appears and the
    // caller is not told.
    if (auto parent = navigationController()) parent->presentViewControllerAnimatedCompletion(controller, true, nullptr);
}

void QYAddFriendViewController::_addContact() {
    // Half-typed text is thrown away here; it does not become a recipient as it does on Send.
    recipientView_->clearText();
    presentFromParent(peoplePicker_);
}

// ---- the recipient field

void QYAddFriendViewController::composeRecipientViewTextDidChange(MXComposeRecipientView&, const std::string& text) {
    if (!text.empty()) {
        if (showSuggestions_) _setShowSuggestions(false);
        _searchForRecipientWithText(text);
        return;
    }
    // The current search is not cancelled when the text becomes empty. Whatever it still delivers
    // goes into the result lists, which the rows of suggestion mode are not drawn from.
    _setShowSuggestions(true);
    pendingSearchResults_.clear();
    searchResults_ = pendingSearchResults_;
    tableView_->reloadData();
}

void QYAddFriendViewController::composeRecipientViewDidFinishEnteringAddress(MXComposeRecipientView& field, const std::string& address) {
    // The stripped form becomes the recipient's address, while the two tests below look at the
    // text as it was typed.
    const std::string stripped = KQStrippedDestination(address);
    if (stripped.empty()) return;
    // Neither a number nor an address: the text stays in the field.
    if (!isPhoneNumber(address) && !isEmail(address)) return;
    // The guess comes back as a plain number and is cast, so the values returned by
    // _guessedKindForString have to stay in step with the enum.
    _mergeRecipient(MXComposeRecipient::initWithContactAddressKind(nullptr, stripped, MXComposeRecipientKind(_guessedKindForString(stripped))));
    field.clearText();
    // Called directly with empty text, so the table goes back to suggestions whether or not
    // clearing the field reports a change.
    composeRecipientViewTextDidChange(field, "");
}

void QYAddFriendViewController::composeRecipientViewDidAddRecipient(MXComposeRecipientView& field, const MXComposeRecipientRef& recipient) {
    // The field already holds the new recipient at this point, so the count includes it. With 2
    // places left, a third recipient makes 3 against 2 and is taken out again before the alert.
    // Without a friend list manager the limit is 0.
    const int64_t allowed = friendListManager_ ? friendListManager_->numberOfNewFriendsAllowed() : 0;
    if (static_cast<int64_t>(field.recipients().size()) <= allowed) {
        _checkReachableForContactWithDestination(recipient, recipient->address());
        // A suggestion whose address is now in the field leaves the list. The removal callback
        // runs the same filter, which brings it back.
        _refilterShownContacts();
        return;
    }
    field.removeRecipient(recipient);
    presentFromParent(FriendLimitAlert());
}

void QYAddFriendViewController::composeRecipientViewDidRemoveRecipient(MXComposeRecipientView&, const MXComposeRecipientRef&) {
    _refilterShownContacts();
}

void QYAddFriendViewController::composeRecipientViewRequestAddRecipient(MXComposeRecipientView&) { _addContact(); }

void QYAddFriendViewController::composeRecipientViewDidFinishPickingRecipient(MXComposeRecipientView&) {
    recipientView_->textView()->becomeFirstResponder();
}

// The tests run in order, and the first that fits decides. "a1@b" gives 0 although it holds a
// digit, "tel:x" gives 1 although it holds none, "abc" gives 5 and "555 0100" gives 1.
int64_t QYAddFriendViewController::_guessedKindForString(const std::string& text) {
    if (text.find('@') != std::string::npos || text.find("mailto:") != std::string::npos) return 0;
    if (text.find("tel:") != std::string::npos) return 1;
    // The same digits that make typed text a phone number (Arabic-Indic, Devanagari, full-width too).
    const auto points = qy::detail::codePoints(text);
    if (std::none_of(points.begin(), points.end(), [](const auto& point) { return qy::detail::isDecimalDigit(point.value); })) return 5;
    return 1;
}


// ---- merging: one atom per person

bool QYAddFriendViewController::_contactHasEmailDestination(const PCContact& contact, const std::string& destination) {
    // Compared character for character, so two spellings that differ in case alone count as
    // different addresses. Phone numbers go through KQPhoneNumberIsLike instead of a plain text
    // comparison.
    const auto& addresses = contact.emailAddresses();
    return std::any_of(addresses.begin(), addresses.end(), [&](const auto& address) { return address.value == destination; });
}

bool QYAddFriendViewController::_contactHasPhoneNumberDestination(const PCContact& contact, const std::string& destination) {
    const auto& numbers = contact.phoneNumbers();
    return std::any_of(numbers.begin(), numbers.end(), [&](const auto& number) { return KQPhoneNumberIsLike(number.value.stringValue, destination); });
}

// Looks for an atom that stands for the same person and either adds the recipient, leaves the
// field alone, or swaps the atom. Say the field holds a typed number without a contact and the
// picker returns a card with that number and an email address: the typed atom goes and the card's
// recipient takes its place. Only the first match is replaced.
void QYAddFriendViewController::_mergeRecipient(const MXComposeRecipientRef& recipient) {
    if (!recipient) return;
    // Searches the card's addresses and its numbers, whatever kind the recipient has. It is used
    // in both directions: the atom's card may hold the new address, or the new card may hold the
    // atom's address.
    auto holds = [](const std::shared_ptr<const PCContact>& contact, const std::string& address) {
        return contact && (_contactHasEmailDestination(*contact, address) || _contactHasPhoneNumberDestination(*contact, address));
    };
    MXComposeRecipientRef match;
    for (const auto& existing : recipientView_->recipients()) {
        if (existing == recipient || existing->address() == recipient->address() || holds(existing->contact(), recipient->address()) ||
            holds(recipient->contact(), existing->address())) {
            match = existing;
            break;
        }
    }
    if (!match) {
        recipientView_->addRecipient(recipient);
        return;
    }
    // A bare address that matches brings nothing new, and swapping it in could cost the atom its
    // contact.
    if (!recipient->contact()) return;
    // Removal comes first because the add callback checks the limit. With 3 atoms and a limit of
    // 3, adding first would make 4, so the new recipient would be thrown out with an alert.
    recipientView_->removeRecipient(match);
    recipientView_->addRecipient(recipient);
}

// ---- the contact picker

void QYAddFriendViewController::contactPickerDidSelectContactProperty(PCContactPickerViewController& picker, const PCContactRef& contact,
                                                                      const PCContactProperty& property) {
    // The picker displays just email addresses and phone numbers, so a key that is not the email
    // key is taken as a phone number.
    const bool email = property.key == PCContactEmailAddressesKey;
    picker.dismissViewControllerAnimatedCompletion(true, nullptr);
    _mergeRecipient(MXComposeRecipient::initWithContactAddressKind(contact, property.value,
                                                                   email ? MXComposeRecipientKind::EmailAddress : MXComposeRecipientKind::PhoneNumber));
}

void QYAddFriendViewController::contactPickerDidSelectContact(PCContactPickerViewController& picker, const PCContactRef& contact) {
    // Returns before the dismissal, so without a contact the picker stays open.
    if (!contact) return;
    std::string address;
    MXComposeRecipientKind kind = MXComposeRecipientKind::EmailAddress;
    // The first email address is preferred; the first phone number is used only when the card has
    // no email address.
    if (!contact->emailAddresses().empty()) {
        address = contact->emailAddresses().front().value;
    } else if (!contact->phoneNumbers().empty()) {
        address = contact->phoneNumbers().front().value.stringValue;
        kind = MXComposeRecipientKind::PhoneNumber;
    }
    picker.dismissViewControllerAnimatedCompletion(true, nullptr);
    _mergeRecipient(MXComposeRecipient::initWithContactAddressKind(contact, address, kind));
}

// ---- own addresses and contact search

std::vector<std::string> QYAddFriendViewController::_destinationAddressesForCurrentAccount() const {
    // A set, since the same name can come from both account types and from the caller ID. The
    // result is therefore sorted and holds each address once.
    std::set<std::string> addresses;
    auto store = ATAccountStore::defaultStore();
    for (const char* type : {ATAccountTypeIdentifierOrvaneAccount, ATAccountTypeIdentifierIdentityServices})
        for (const auto& account : store->accountsWithAccountType(type))
            if (!account->username().empty()) addresses.insert(account->username());
    if (auto callerID = MessagingCallerID()) addresses.insert(*callerID);
    return {addresses.begin(), addresses.end()};
}

void QYAddFriendViewController::_searchForRecipientWithText(const std::string& text) {
    if (currentSearchTaskID_) {
        // The first ("*") search builds the suggestions: what it collected is kept while it runs.
        if (!finishedPopulatingSuggestions_) return;
        // The identifier is not reset when a search ends, so the task cancelled here may be
        // running or already finished.
        pendingSearchResults_.clear();
        searchManager_->cancelTaskWithID(*currentSearchTaskID_);
        currentSearchTaskID_.reset();
    } else {
        pendingSearchResults_.clear();
    }
    // Collects what the search is to treat as already chosen: the field's recipients, the user's
    // own addresses and, for the opening search, the current friends. Later searches leave the
    // friends out of this list.
    std::vector<std::string> chosen = recipientView_ ? recipientView_->uncommentedAddresses() : std::vector<std::string>{};
    chosen.insert(chosen.end(), currentAccountAddresses_.begin(), currentAccountAddresses_.end());
    if (!finishedPopulatingSuggestions_) chosen.insert(chosen.end(), currentFriendDestinations_.begin(), currentFriendDestinations_.end());
    context_->setOtherAddressesAlreadyChosen(std::move(chosen));
    // Incoming results are compared with this identifier, so the code relies on them arriving
    // after the assignment. A batch delivered before the call returned would be dropped as a
    // stranger's.
    currentSearchTaskID_ = searchManager_->searchForTextWithAutocompleteFetchContextConsumer(text, context_,
                                                                                            std::static_pointer_cast<MXSearchConsumer>(self()));
}

void QYAddFriendViewController::consumeAutocompleteSearchResultsTaskID(const std::vector<MXComposeRecipientRef>& results, int64_t taskID) {
    // Late results of a cancelled search would mix into the new list.
    if (currentSearchTaskID_ != taskID) return;
    // Appended, since one search may deliver in several calls. The table reads searchResults_,
    // which is not touched here, so its rows stay as they are until the search has finished.
    pendingSearchResults_.insert(pendingSearchResults_.end(), results.begin(), results.end());
}

void QYAddFriendViewController::finishedSearchingForAutocompleteResults() {
    searchResults_ = pendingSearchResults_;
    // Runs for the first finished search only, because the call sets the flag itself. It also
    // shortens searchResults_, so it has to come before the table reloads.
    if (!finishedPopulatingSuggestions_) _populateSuggestedContactsWithReachability();
    tableView_->reloadData();
}

void QYAddFriendViewController::_resetSearchResults() { pendingSearchResults_.clear(); }

// ---- reachability

void QYAddFriendViewController::_queryAllServicesForDestinationsReachableUpdateHandlerCompletionHandler(const std::set<std::string>& destinations,
                                                                                                       ReachableUpdateHandler update,
                                                                                                       ReachableCompletionHandler completion) {
    auto group = KQGroup::create();
    // For each service, the destinations it has reported as reachable so far. Shared ownership is
    // needed because the handlers run after this method has returned.
    auto map = std::make_shared<ReachabilityMap>();
    // The two managers answer on their own queues: every change of the map, and the
    // "already reachable" test, runs on this query's own queue.
    auto mapQueue = KQQueue::serial("com.orvane.Kinloop.ReachabilityMapQueue");
    std::weak_ptr<QYAddFriendViewController> weak = self();
    for (const auto& manager : reachabilityManagers_) {
        // Entered before the query starts, so the group cannot count as finished while a manager
        // still owes its answer. Each manager's completion handler must run exactly once to
        // balance it.
        group->enter();
        const std::string service = manager->serviceIdentifier();
        manager->queryDestinationsUpdateHandlerCompletionHandler(
            destinations,
            [map, mapQueue, service, update](const std::map<std::string, int64_t>& statuses) {
                // Synchronous, which is what allows the block to capture the statuses by
                // reference: they live until the manager's call returns.
                mapQueue->sync([&] {
                    auto& working = (*map)[service];
                    for (const auto& [destination, status] : statuses) {
                        // Tested before the insertion; afterwards the destination would find
                        // itself and no update would ever be sent. If one service reports an
                        // address and the other follows, both sets hold it but the update handler
                        // hears of it once, with the first service.
                        const bool alreadyReachable = std::any_of(map->begin(), map->end(), [&](const auto& entry) { return entry.second.count(destination) > 0; });
                        if (status != 1) continue;
                        working.insert(destination);
                        if (!alreadyReachable && update) KQQueue::main()->async([update, service, destination] { update(service, destination); });
                    }
                });
            },
            [group, weak] {
                group->leave();
                // The lock here just skips the hop when the screen is already gone. The block on
                // the main queue captures the weak reference and locks again, so a waiting block
                // does not prolong the screen's life.
                if (auto screen = weak.lock()) KQQueue::main()->async([weak] {
                        if (auto shown = weak.lock()) shown->_updateActivityIndicator();
                    });
            });
    }
    // Brings the indicator up to date once the queries have been handed over; each completion
    // handler does so again as its manager finishes.
    _updateActivityIndicator();
    if (!completion) return;
    group->notify(KQQueue::main(), [map, mapQueue, completion] {
        // Files each destination under one service, so a person reachable through both is invited
        // once. If the preferred service reached x and y and the other reached y and z, the result
        // is x and y for the first and z for the second.
        ReachabilityMap byPreferred;
        mapQueue->sync([&] {
            for (const auto& [service, reached] : *map)
                for (const auto& destination : reached)
                    if (auto preferred = _preferredServiceIdentifierForDestinationInReachableDestinationsByService(destination, *map))
                        byPreferred[*preferred].insert(destination);
        });
        // Called after the queue block has ended, so the completion handler does not run while the
        // map's queue is held.
        completion(byPreferred);
    });
}

std::optional<std::string> QYAddFriendViewController::_preferredServiceIdentifierForDestinationInReachableDestinationsByService(
    const std::string& destination, const ReachabilityMap& map) {
    // The order of this list is the preference: the second service is chosen only for destinations
    // the first did not reach.
    for (const char* service : {kKSNimbrelServiceIdentifier, kKSChirvaServiceIdentifier}) {
        auto found = map.find(service);
        if (found != map.end() && found->second.count(destination)) return std::string(service);
    }
    return std::nullopt;
}

void QYAddFriendViewController::_updateActivityIndicator() {
    // The managers are shared instances, so queries started by other users of them can keep the
    // indicator on as well.
    const bool busy = std::any_of(reachabilityManagers_.begin(), reachabilityManagers_.end(),
                                  [](const auto& manager) { return manager->numberOfScheduledQueries() > 0; });
    UXApplication::sharedApplication()->setNetworkActivityIndicatorVisible(busy);
}

// Grey until a service reaches the address, then the key window's tint.
void QYAddFriendViewController::_checkReachableForContactWithDestination(const MXComposeRecipientRef& recipient, const std::string& destination) {
    recipientView_->setAtomTintColorForRecipient(UXColor::systemGrayColor(), recipient);
    // Read now and kept for the reply, so a change of key window in the meantime does not alter
    // it. Without a key window the tint is null.
    const auto window = UXApplication::sharedApplication()->keyWindow();
    const UXColorRef tint = window ? window->tintColor() : nullptr;
    std::weak_ptr<MXComposeRecipientView> field = recipientView_;
    // The field is held weakly, so a reply that outlives it changes nothing. No completion handler
    // is passed, because an address that nobody reaches simply keeps its grey.
    _queryAllServicesForDestinationsReachableUpdateHandlerCompletionHandler({destination}, [field, recipient, tint](const std::string&, const std::string&) {
        if (auto shown = field.lock()) shown->setAtomTintColorForRecipient(tint, recipient);
    }, nullptr);
}

// ---- suggestions

std::shared_ptr<QYContactWithReachableDestination> QYContactWithReachableDestination::init() {
    return std::shared_ptr<QYContactWithReachableDestination>(new QYContactWithReachableDestination());
}

// An email address is returned as stored, a number in its display format. The result is empty when
// neither is set or the number cannot be normalised. The filter for chosen recipients also works
// on this text, so a change of format reaches further than the row.
std::string QYContactWithReachableDestination::shownAddress() const {
    if (reachableEmailAddress) return *reachableEmailAddress;
    return FormattedPhoneNumber(reachablePhoneNumber).value_or("");
}

std::optional<std::string> FormattedPhoneNumber(const std::optional<std::string>& number) {
    if (!number) return std::nullopt;
    // Existing punctuation is removed before formatting, so the result does not depend on how the
    // number was written on the card.
    auto normalized = _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(*number);
    if (!normalized) return std::nullopt;
    return TNCreateFormattedStringWithCountry(*normalized, "", 1);
}

void QYAddFriendViewController::_populateSuggestedContactsWithReachability() {
    // The limit applies to people, not to the addresses that will be queried: one card with 2
    // email addresses and 3 numbers adds 5 destinations.
    if (searchResults_.size() > kSuggestionLimit) searchResults_.resize(kSuggestionLimit);
    // These lead from an address back to its contact, since a reachability update names just the
    // service and the address. When two contacts share an address, the later search result takes
    // it. Results without a contact add nothing.
    std::map<std::string, PCContactRef> byEmail, byPhone;
    for (const auto& result : searchResults_) {
        if (!result->contact()) continue;
        for (const auto& email : result->contact()->emailAddresses()) byEmail[email.value] = result->contact();
        for (const auto& phone : result->contact()->phoneNumbers()) byPhone[phone.value.stringValue] = result->contact();
    }
    std::set<std::string> destinations;
    for (const auto& entry : byEmail) destinations.insert(entry.first);
    for (const auto& entry : byPhone) destinations.insert(entry.first);
    reachableSuggestedContacts_.clear();
    // This and the next two steps come before the early return on purpose. Even with no address to
    // check, the screen has to leave its opening phase, accept typed searches and show the
    // placeholder row.
    finishedPopulatingSuggestions_ = true;
    _setShowSuggestions(true);
    searchManager_->setSearchTypes(kSuggestedSearchTypes);
    if (destinations.empty()) return;
    std::weak_ptr<QYAddFriendViewController> weak = self();
    _queryAllServicesForDestinationsReachableUpdateHandlerCompletionHandler(
        destinations,
        [weak, byEmail, byPhone](const std::string& service, const std::string& destination) {
            auto screen = weak.lock();
            if (!screen) return;
            auto suggestion = QYContactWithReachableDestination::init();
            // The email map is asked first, so a string that occurs in both maps is treated as an
            // email address.
            if (auto email = byEmail.find(destination); email != byEmail.end()) {
                suggestion->contact = email->second;
                suggestion->reachableEmailAddress = destination;
            } else if (auto phone = byPhone.find(destination); phone != byPhone.end()) {
                suggestion->contact = phone->second;
                suggestion->reachablePhoneNumber = destination;
            }
            suggestion->serviceIdentifier = service;
            screen->_addSuggestedContact(suggestion);
            // The suggestions grow one reply at a time. In search mode this updates just the
            // stored lists, as the rows then come from searchResults_; _setShowSuggestions sets
            // the list again when the mode changes.
            screen->setShownContacts(screen->reachableSuggestedContacts_);
        },
        nullptr);
}

// People are told apart by their contact reference, not by name or address, so two separate
// contacts with the same name are both listed.
void QYAddFriendViewController::_addSuggestedContact(const QYContactWithReachableDestinationRef& contact) {
    // One entry per person: the address that proved reachable first.
    const bool listed = std::any_of(reachableSuggestedContacts_.begin(), reachableSuggestedContacts_.end(),
                                    [&](const auto& held) { return held->contact == contact->contact; });
    if (!listed) reachableSuggestedContacts_.push_back(contact);
}

void QYAddFriendViewController::setShownContacts(const std::vector<QYContactWithReachableDestinationRef>& contacts) {
    // An unchanged list returns early without filtering. Code that has changed the field's
    // recipients must therefore call _refilterShownContacts itself, as the add and remove
    // callbacks do.
    if (contacts == shownContacts_) return;
    shownContacts_ = contacts;
    _refilterShownContacts();
}

void QYAddFriendViewController::_refilterShownContacts() {
    // Both sides go through KQStrippedDestination because a suggestion shows its number formatted
    // while the recipient carries it unformatted. Compared as they are, a number already chosen
    // could stay in the list.
    std::set<std::string> chosen;
    for (const auto& recipient : recipientView_->recipients()) chosen.insert(KQStrippedDestination(recipient->address()));
    unselectedShownContacts_.clear();
    for (const auto& suggestion : shownContacts_)
        if (!chosen.count(KQStrippedDestination(suggestion->shownAddress()))) unselectedShownContacts_.push_back(suggestion);
    // Made once and shared by the comparisons of the sort, which look up the names again each
    // time.
    auto formatter = PCContactFormatter::init();
    auto name = [&](const QYContactWithReachableDestinationRef& suggestion) {
        return suggestion->contact ? formatter->stringFromContact(*suggestion->contact).value_or("") : std::string();
    };
    // The sort is stable, so people with equal names keep the order in which they proved reachable
    // and do not change places at each refresh. A suggestion without a contact is compared under
    // an empty name.
    std::stable_sort(unselectedShownContacts_.begin(), unselectedShownContacts_.end(), [&](const auto& a, const auto& b) { return KQLocalizedCaseInsensitiveCompare(name(a), name(b)) < 0; });
    tableView_->reloadData();
}

// ---- Send

MXComposeRecipientRef QYAddFriendViewController::_recipientFromDestination(const std::string& destination) const {
    for (const auto& recipient : recipientView_->recipients())
        if (recipient->address() == destination) return recipient;
    // Send queries the recipients' own address strings, so plain equality finds them again. Null
    // means that the recipient left the field while the check was running.
    return nullptr;
}

bool QYAddFriendViewController::_destinationMatchesCurrentAccountDestination(const std::string& destination) const {
    const std::string sanitized = KSContactSanitizedDestination(destination);
    return std::find(sanitizedAccountAddresses_.begin(), sanitizedAccountAddresses_.end(), sanitized) != sanitizedAccountAddresses_.end();
}

void QYAddFriendViewController::_doneButtonTapped() {
    // Pending typed text becomes an address first; it is then one of the field's recipients.
    if (!recipientView_->text().empty()) recipientView_->_finishEnteringAddress();
    const int64_t count = static_cast<int64_t>(recipientView_->recipients().size());
    _dismissKeyboard();
    // The add callback already keeps to the limit and shows the alert. This second test catches a
    // limit that has dropped since then, and ends the attempt without a message.
    if (count > (friendListManager_ ? friendListManager_->numberOfNewFriendsAllowed() : 0)) return;
    // With nobody to invite, Send closes the screen just as Cancel does.
    if (count == 0) {
        dismissAndTellDelegate();
        return;
    }
    // A set, so an address that occurs twice is queried once. Its size is also the number that the
    // reply has to account for.
    std::set<std::string> addresses;
    for (const auto& recipient : recipientView_->recipients()) addresses.insert(recipient->address());
    // Off until the check has answered, so a second tap cannot start a second batch with the same
    // recipients.
    sendItem_->setEnabled(false);
    std::weak_ptr<QYAddFriendViewController> weak = self();
    _queryAllServicesForDestinationsReachableUpdateHandlerCompletionHandler(addresses, nullptr, [weak, addresses](const ReachabilityMap& byService) {
        // The check holds the screen weakly: if the screen has been closed and released by the
        // time the answer comes, nothing is sent.
        auto screen = weak.lock();
        if (!screen) return;
        SendBatch batch;
        size_t counted = 0;
        for (const auto& [service, destinations] : byService) {
            auto& recipients = batch[service];
            for (const auto& destination : destinations) {
                if (screen->_destinationMatchesCurrentAccountDestination(destination)) {
                    KQLogDefault(KSLogDefault(), "Skipping destination because it matches current account on this device: %@", destination);
                    continue;
                }
                if (auto recipient = screen->_recipientFromDestination(destination)) {
                    recipients.push_back(recipient);
                    ++counted;
                } else {
                    KQLogError(KSLogDefault(), "Skipping destination because it no longer matches an MXComposeRecipient: %@", destination);
                }
            }
        }
        // All or nothing. An address that is unreachable, belongs to the user or has left the
        // field is not counted, and then no invitation goes out at all. With 3 addresses of which
        // 2 are reachable, 2 is less than 3 and the alert appears.
        if (counted < addresses.size()) {
            auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(appText("SHARE_ACTIVITY"), appText("SHARING_CANNOT_INVITE_MESSAGE"),
                                                                                         UXAlertControllerStyle::Alert);
            alert->addAction(UXAlertAction::actionWithTitleStyleHandler(appText("OK"), UXAlertActionStyle::Default, nullptr));
            screen->presentFromParent(alert);
        } else {
            for (size_t i = 0; i < batch.size(); ++i)
                if (auto reporter = FitnessOWDReporter::sharedOWDReporter()) reporter->reportFriendChangeActionRelationshipStartDate(1, std::nullopt);
            // The batch holds the screen until it answers: Send closes the screen at once, and nothing else holds it
            // then, so a weak hold would drop every failure unreported.
            screen->_sendInviteToRecipientsByServiceCompletion(batch, [sent = screen](bool success, KQErrorRef error) {
                (void)sent;
                // Both conditions are needed: a failure without an error and a success that
                // carries an error each go on to the alert.
                if (success && !error) return;
                // Only this pair of domain and code selects the message about the recipient. Other
                // errors, and a failure that has none, get the general one.
                const bool unreachable = error && error->domain() == QLXSendErrorDomain && error->code() == 1;
                KQLogDefault(KSLogDefault(), "Error sending invite (%@), destination unreachable=%d", error ? error->description() : std::string("(null)"),
                             unreachable ? 1 : 0);
                auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
                    appText("SHARE_ACTIVITY"), appText(unreachable ? "SHARING_CANNOT_INVITE_MESSAGE" : "SHARING_INVITE_ERROR"), UXAlertControllerStyle::Alert);
                alert->addAction(UXAlertAction::actionWithTitleStyleHandler(appText("OK"), UXAlertActionStyle::Default, nullptr));
                // The screen has already asked to be dismissed, so the alert goes up from the key
                // window's root controller. With no window or root the failure is just logged.
                if (auto window = UXApplication::sharedApplication()->keyWindow())
                    if (auto root = window->rootViewController()) root->presentViewControllerAnimatedCompletion(alert, true, nullptr);
            });
            screen->dismissAndTellDelegate();
        }
        // Reached from both branches, so that after the alert the user can change the recipients
        // and try again.
        screen->sendItem_->setEnabled(true);
    });
}

// Sends one request for each recipient and joins the replies into a single answer, given on the
// main queue after the last of them has arrived. The caller learns whether everything succeeded,
// not which recipient failed.
void QYAddFriendViewController::_sendInviteToRecipientsByServiceCompletion(const SendBatch& batch, std::function<void(bool success, KQErrorRef error)> completion) {
    struct Outcome {
        // Starts as true and is combined with each reply by a logical and, so replies of true,
        // false and true end in false.
        bool success = true;
        KQErrorRef error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto group = KQGroup::create();
    // The replies may arrive on different threads; the serial queue keeps their changes to the
    // shared outcome apart.
    auto queue = KQQueue::serial("com.orvane.Kinloop.SendInviteResponseQueue");
    // Read once, so all invitations of the batch carry the same sender. It is an empty string when
    // no caller ID is available.
    const std::string callerID = MessagingCallerID().value_or("");
    for (const auto& [service, recipients] : batch)
        for (const auto& recipient : recipients) {
            group->enter();
            friendManager_->sendInviteToRecipientCallerIDServiceIdentifierWithCompletion(*recipient, callerID, service, [outcome, group, queue](bool success, KQErrorRef error) {
                queue->sync([&] {
                    outcome->success = outcome->success && success;
                    // The first error to arrive wins.
                    if (!outcome->error) outcome->error = error;
                });
                // Left only after the synchronous block has stored the reply; the other way round,
                // the final handler could read the outcome before the last result was in it.
                group->leave();
            });
        }
    if (completion) group->notify(KQQueue::main(), [outcome, completion] { completion(outcome->success, outcome->error); });
}

void QYAddFriendViewController::didSelectRecipientAtIndex(const MXComposeRecipientRef& recipient, int64_t index) {
    searchManager_->didSelectRecipientAtIndex(recipient, index);
}

void QYAddFriendViewController::removeRecipient(const MXComposeRecipientRef& recipient) { searchManager_->removeRecipientResult(recipient); }

// ---- modes and the table

void QYAddFriendViewController::_setShowSuggestions(bool show) {
    // Set before the list changes, because setShownContacts may reload the table, and the data
    // source asks this flag which list to draw.
    showSuggestions_ = show;
    if (show) {
        tableView_->setTableFooterView(UXView::initWithFrame({}));
        tableView_->metrics().separatorStyle = 0;
        tableView_->metrics().separatorColor = UXColor::clearColor();
    } else {
        tableView_->setTableFooterView(nullptr);
        tableView_->metrics().separatorStyle = 1;
        tableView_->metrics().separatorColor = separatorColor_;
    }
    // Leaving suggestion mode empties the shown list. On the way back a filled suggestion list
    // then differs from it, gets past the early return in setShownContacts and is filtered against
    // the recipients of that moment.
    setShownContacts(show ? reachableSuggestedContacts_ : std::vector<QYContactWithReachableDestinationRef>{});
    // Needed although setShownContacts can reload too: it does nothing when the list is unchanged,
    // for instance when there are no suggestions in either mode, and the rows still have to
    // switch.
    tableView_->reloadData();
}

int64_t QYAddFriendViewController::numberOfSectionsInTableView(UXTableView&) { return 1; }

int64_t QYAddFriendViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    // Suggestion mode shows a placeholder row when there is nothing to suggest.
    if (showSuggestions_) return std::max<int64_t>(1, static_cast<int64_t>(unselectedShownContacts_.size()));
    return static_cast<int64_t>(searchResults_.size());
}

std::shared_ptr<UXTableViewCell> QYAddFriendViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (showSuggestions_) {
        // This is the one row that the row count reports for an empty list, so the two have to
        // agree.
        if (unselectedShownContacts_.empty()) {
            auto placeholder = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "NoSuggestedContactsCellReuseIdentifier");
            placeholder->textLabel()->setText(appText("SHARING_NO_SUGGESTED"));
            placeholder->textLabel()->setTextColor(UXColor::colorWithWhiteAlpha(0.0, 1));
            placeholder->textLabel()->setTextAlignment(UXTextAlignment::Center);
            // A tap that gets through anyway adds nobody, as the selection handler finds no
            // suggestion at row 0 of an empty list.
            placeholder->setSelectionStyle(UXTableViewCellSelectionStyle::None);
            return placeholder;
        }
        if (path.row < 0 || static_cast<size_t>(path.row) >= unselectedShownContacts_.size()) return nullptr;
        const auto& suggestion = unselectedShownContacts_[static_cast<size_t>(path.row)];
        auto cell = table.dequeueReusableCellWithIdentifier("SuggestedContactCellReuseIdentifier");
        // The hairline is added only when the cell is created. A reused cell already carries one,
        // and adding it at each use would pile up views.
        if (!cell) {
            cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, "SuggestedContactCellReuseIdentifier");
            // Suggestion mode turns the table's own separators off, so each row draws its own hairline
            // along its bottom edge, from the table's separator inset to the trailing edge.
            auto separator = UXView::initWithFrame({});
            separator->setTranslatesAutoresizingMaskIntoConstraints(false);
            separator->setBackgroundColor(separatorColor_);
            cell->contentView()->addSubview(separator);
            const std::map<std::string, std::shared_ptr<UXView>> views{{"separatorView", separator}};
            auto constraints = UXLayoutConstraint::constraintsWithVisualFormat(
                "H:|-(inset)-[separatorView]|", {{"inset", table.metrics().separatorInset.left}}, views);
            const auto vertical = UXLayoutConstraint::constraintsWithVisualFormat("V:[separatorView]|", {}, views);
            constraints.insert(constraints.end(), vertical.begin(), vertical.end());
            // Half a point, which is one device pixel on a screen of scale 2.
            constraints.push_back(separator->heightAnchor().constraintEqualToConstant(0.5));
            UXLayoutConstraint::activateConstraints(constraints);
        }
        const auto window = UXApplication::sharedApplication()->keyWindow();
        const UXColorRef tint = window ? window->tintColor() : nullptr;
        cell->textLabel()->setText(suggestion->contact ? PCContactFormatter::init()->stringFromContact(*suggestion->contact).value_or("") : "");
        cell->textLabel()->setTextColor(tint);
        cell->detailTextLabel()->setText(suggestion->shownAddress());
        cell->detailTextLabel()->setTextColor(tint);
        if (suggestion->contact)
            cell->imageView()->setImage(monogrammer_->monogramForPersonWithFirstNameLastName(suggestion->contact->givenName().value_or(""), suggestion->contact->familyName().value_or("")));
        cell->setSelectionStyle(UXTableViewCellSelectionStyle::Default);
        return cell;
    }
    if (path.row < 0 || static_cast<size_t>(path.row) >= searchResults_.size()) return nullptr;
    const auto& recipient = searchResults_[static_cast<size_t>(path.row)];
    // The cast gives null both when no cell is waiting for reuse and when the waiting one has
    // another type; either way a new cell is made below.
    auto cell = std::dynamic_pointer_cast<MXRecipientTableViewCell>(table.dequeueReusableCellWithIdentifier(kMXRecipientTableViewCellReuseIdentifier));
    if (cell) {
        if (cell->recipient() != recipient) cell->setRecipient(recipient);
    } else {
        cell = MXRecipientTableViewCell::cellWithRecipient(recipient);
        cell->setOpaque(false);
    }
    cell->setShouldDimIrrelevantInformation(false);
    return cell;
}

std::optional<double> QYAddFriendViewController::tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // With suggestions to show, no height is given here and the choice is left to the table; only
    // the placeholder has a fixed one.
    if (showSuggestions_) return unselectedShownContacts_.empty() ? std::optional<double>(kPlaceholderRowHeight) : std::nullopt;
    if (path.row < 0 || static_cast<size_t>(path.row) >= searchResults_.size()) return 0.0;
    return MXRecipientTableViewCell::heightWithRecipientWidth(searchResults_[static_cast<size_t>(path.row)], table.bounds().width());
}

// Has to agree with tableViewViewForHeaderInSection: search mode has no header and a height of 0,
// while suggestion mode names no height here and builds a header view that is already sized.
std::optional<double> QYAddFriendViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) {
    return showSuggestions_ ? std::nullopt : std::optional<double>(0.0);
}

// Suggestion mode: "SHARE_SUGGESTED" over a hairline from the separator inset.
std::shared_ptr<UXView> QYAddFriendViewController::tableViewViewForHeaderInSection(UXTableView& table, int64_t) {
    if (!showSuggestions_) return nullptr;
    const double inset = table.metrics().separatorInset.left;
    const double width = table.bounds().width();
    auto label = UXLabel::initWithFrame({});
    label->setNumberOfLines(0);
    label->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleCaption1));
    label->setText(appText("SHARE_SUGGESTED"));
    const double spacing = 8;
    // The unlimited height lets the text wrap to as many lines as it needs. The lower bound of 0
    // covers a table that has no width yet, where 0 - 16 - 8 would ask for -24.
    const double labelHeight = label->sizeThatFits({std::max(0.0, width - inset - spacing), std::numeric_limits<double>::infinity()}).height;
    // With a width of 320, an inset of 16 and a label 14 high, the text may use 296, the header
    // becomes 14 + 16 = 30 high and the hairline lies at 29.5.
    auto header = UXView::initWithFrame({0, 0, width, labelHeight + 2 * spacing});
    header->setBackgroundColor(table.backgroundColor());
    label->setFrame({inset, spacing, std::max(0.0, width - inset - spacing), labelHeight});
    auto separator = UXView::initWithFrame({inset, header->bounds().height() - 0.5, std::max(0.0, width - inset), 0.5});
    separator->setBackgroundColor(separatorColor_);
    header->addSubview(separator);
    header->addSubview(label);
    return header;
}

void QYAddFriendViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (!showSuggestions_ && path.row >= 0 && static_cast<size_t>(path.row) < searchResults_.size()) {
        // Held by value and not by reference: clearing the text and adding a recipient can call
        // back into this screen, which empties searchResults_ when the text becomes empty.
        const auto picked = searchResults_[static_cast<size_t>(path.row)];
        recipientView_->clearText();
        // A picked search result is added as it is, never merged.
        recipientView_->addRecipient(picked);
        // Switches the mode directly, so the return to suggestions does not depend on the field
        // reporting the cleared text.
        _setShowSuggestions(true);
        table.deselectRowAtIndexPathAnimated(path, true);
        return;
    }
    if (showSuggestions_ && path.row >= 0 && static_cast<size_t>(path.row) < unselectedShownContacts_.size()) {
        const auto& suggestion = unselectedShownContacts_[static_cast<size_t>(path.row)];
        // Suggestions do go through the merge, so picking a person whose address was typed before
        // replaces that atom. The stored address is passed on, not the formatted one shown in the
        // row.
        if (suggestion->reachableEmailAddress)
            _mergeRecipient(MXComposeRecipient::initWithContactAddressKind(suggestion->contact, *suggestion->reachableEmailAddress, MXComposeRecipientKind::EmailAddress));
        else if (suggestion->reachablePhoneNumber)
            _mergeRecipient(MXComposeRecipient::initWithContactAddressKind(suggestion->contact, *suggestion->reachablePhoneNumber, MXComposeRecipientKind::PhoneNumber));
    }
    table.deselectRowAtIndexPathAnimated(path, true);
}
