#include "fitness/sharing/QYAddFriendViewController.h"

#include <algorithm>
#include <set>

#include "fitness/sharing/SharingAlerts.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/KQString+QYAdditions.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/kits/compose/MXRecipientTableViewCell.h"
#include "platform/kits/messages/QLXDaemonController.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QYAddFriendViewController)

namespace {

std::string appText(const std::string& key) { return qy::detail::localizedAppString(key); }

// The contact picker's mode, the search manager's settings: the platform's numbers.
constexpr int64_t kAutocompleteSearchType = 1;
constexpr int64_t kSearchTypes = 17;
constexpr int64_t kSuggestedSearchTypes = 19;
constexpr int64_t kImplicitGroupThreshold = 2;
constexpr int64_t kCurrentContextPresentation = 3;

}  // namespace

std::optional<std::string> MessagingCallerID() { return QLXPreferredAccountDisplayName(); }

std::shared_ptr<QYAddFriendViewController> QYAddFriendViewController::initWithFriendListManagerFriendManager(
    std::shared_ptr<KSFriendListSectionManager> friendListManager, std::shared_ptr<QYFriendManager> friendManager) {
    auto screen = std::shared_ptr<QYAddFriendViewController>(new QYAddFriendViewController());
    screen->_initWithLayoutNameBundle(std::nullopt, nullptr);
    screen->friendListManager_ = std::move(friendListManager);
    screen->friendManager_ = std::move(friendManager);
    if (screen->friendListManager_)
        for (const auto& destination : screen->friendListManager_->destinationsOfActiveOrPendingFriends())
            screen->currentFriendDestinations_.push_back(destination);
    QLXDaemonController::sharedInstance().addListenerIDCapabilities(kQYAddFriendListenerID, kQLXListenerCapabilityAccounts);
    return screen;
}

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
    currentAccountAddresses_ = _destinationAddressesForCurrentAccount();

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
    tableView_->setTableFooterView(UXView::initWithFrame({}));
    tableView_->metrics().separatorStyle = 0;
    separatorColor_ = tableView_->metrics().separatorColor;
    tableView_->metrics().separatorColor = UXColor::clearColor();

    context_ = MXAutocompleteFetchContext::init();
    context_->setBundleIdentifiers({kMXRecentsDomainMail, kMXRecentsDomainMessages});
    context_->setPredictsBasedOnOutgoingInteraction(true);

    finishedPopulatingSuggestions_ = false;
    _searchForRecipientWithText("*");

    view()->addSubview(recipientView_);
    view()->addSubview(tableView_);
    composeInputLineHeight_ = MXComposeRecipientView::preferredHeight();

    std::weak_ptr<QYAddFriendViewController> weak = self();
    fontObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(UXContentSizeCategoryDidChangeNotification, nullptr, nullptr,
                                                                             [weak](const KQNotification&) {
                                                                                 if (auto screen = weak.lock()) screen->_fontSizeDidChange();
                                                                             });
}

void QYAddFriendViewController::_fontSizeDidChange() { composeInputLineHeight_ = MXComposeRecipientView::preferredHeight(); }

void QYAddFriendViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    std::weak_ptr<QYAddFriendViewController> weak = self();
    // The send button's action is the invitations' (with the reachability checks).
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(appText("SHARING_INVITE_SEND"), UXBarButtonItemStyle::Done, nullptr), false);
    navigationItem()->setLeftBarButtonItemAnimated(UXBarButtonItem::initWithTitleStyleAction(appText("SHARING_CANCEL"), UXBarButtonItemStyle::Plain,
                                                                                            [weak](UXBarButtonItem&) {
                                                                                                if (auto screen = weak.lock()) screen->_cancelButtonTapped();
                                                                                            }),
                                                   false);
}

void QYAddFriendViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    recipientView_->reflowRecipients();
    recipientView_->textView()->becomeFirstResponder();
}

// The field sits under the bars, the table under the field; the field grows with its atoms up to 0.3 of the view.
void QYAddFriendViewController::viewWillLayoutSubviews() {
    auto navigation = navigationController();
    const double barHeight = navigation ? navigation->navigationBar()->frame().height() : 0;
    const double top = barHeight + UXApplication::sharedApplication()->statusBarFrame().height();
    const GRRect bounds = view()->bounds();
    const double fieldHeight = std::min(composeInputLineHeight_, 0.3 * bounds.height());
    recipientView_->setFrame({0, top, bounds.width(), fieldHeight});
    tableView_->setFrame({0, top + fieldHeight, bounds.width(), std::max(0.0, bounds.height() - top - fieldHeight)});
    UXViewController::viewWillLayoutSubviews();
}

void QYAddFriendViewController::composeHeaderViewDidChangeSize(MXComposeRecipientView&, GRSize size) {
    composeInputLineHeight_ = size.height;
    if (isViewLoaded()) view()->setNeedsLayout();
}

// ---- keyboard and closing

void QYAddFriendViewController::_dismissKeyboard() { recipientView_->textView()->resignFirstResponder(); }

void QYAddFriendViewController::dismissAndTellDelegate() {
    auto keep = self();
    if (auto parent = navigationController()) parent->dismissViewControllerAnimatedCompletion(true, nullptr);
    if (auto listener = delegate()) listener->addFriendViewControllerDidDismiss(*this);
}

void QYAddFriendViewController::_cancelButtonTapped() {
    _dismissKeyboard();
    dismissAndTellDelegate();
}

void QYAddFriendViewController::presentFromParent(const std::shared_ptr<UXViewController>& controller) {
    if (auto parent = navigationController()) parent->presentViewControllerAnimatedCompletion(controller, true, nullptr);
}

void QYAddFriendViewController::_addContact() {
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
    _setShowSuggestions(true);
    pendingSearchResults_.clear();
    searchResults_ = pendingSearchResults_;
    tableView_->reloadData();
}

void QYAddFriendViewController::composeRecipientViewDidFinishEnteringAddress(MXComposeRecipientView& field, const std::string& address) {
    const std::string stripped = KQStrippedDestination(address);
    if (stripped.empty()) return;
    // Neither a number nor an address: the text stays in the field.
    if (!isPhoneNumber(address) && !isEmail(address)) return;
    _mergeRecipient(MXComposeRecipient::initWithContactAddressKind(nullptr, stripped, _guessedKindForString(stripped)));
    field.clearText();
    composeRecipientViewTextDidChange(field, "");
}

void QYAddFriendViewController::composeRecipientViewDidAddRecipient(MXComposeRecipientView& field, const MXComposeRecipientRef& recipient) {
    const int64_t allowed = friendListManager_ ? friendListManager_->numberOfNewFriendsAllowed() : 0;
    if (static_cast<int64_t>(field.recipients().size()) <= allowed) return;
    field.removeRecipient(recipient);
    presentFromParent(FriendLimitAlert());
}

void QYAddFriendViewController::composeRecipientViewDidRemoveRecipient(MXComposeRecipientView&, const MXComposeRecipientRef&) {}

void QYAddFriendViewController::composeRecipientViewRequestAddRecipient(MXComposeRecipientView&) { _addContact(); }

void QYAddFriendViewController::composeRecipientViewDidFinishPickingRecipient(MXComposeRecipientView&) {
    recipientView_->textView()->becomeFirstResponder();
}

MXComposeRecipientKind QYAddFriendViewController::_guessedKindForString(const std::string& text) {
    if (text.find('@') != std::string::npos || text.find("mailto:") != std::string::npos) return MXComposeRecipientKind::EmailAddress;
    if (text.find("tel:") != std::string::npos) return MXComposeRecipientKind::PhoneNumber;
    if (std::none_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) return MXComposeRecipientKind::Text;
    return MXComposeRecipientKind::PhoneNumber;
}

// ---- merging: one atom per person

bool QYAddFriendViewController::_contactHasEmailDestination(const PCContact& contact, const std::string& destination) {
    const auto& addresses = contact.emailAddresses();
    return std::any_of(addresses.begin(), addresses.end(), [&](const auto& address) { return address.value == destination; });
}

bool QYAddFriendViewController::_contactHasPhoneNumberDestination(const PCContact& contact, const std::string& destination) {
    const auto& numbers = contact.phoneNumbers();
    return std::any_of(numbers.begin(), numbers.end(), [&](const auto& number) { return KQPhoneNumberIsLike(number.value.stringValue, destination); });
}

void QYAddFriendViewController::_mergeRecipient(const MXComposeRecipientRef& recipient) {
    if (!recipient) return;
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
    if (!recipient->contact()) return;
    recipientView_->removeRecipient(match);
    recipientView_->addRecipient(recipient);
}

// ---- the contact picker

void QYAddFriendViewController::contactPickerDidSelectContactProperty(PCContactPickerViewController& picker, const PCContactRef& contact,
                                                                      const PCContactProperty& property) {
    const bool email = property.key == PCContactEmailAddressesKey;
    picker.dismissViewControllerAnimatedCompletion(true, nullptr);
    _mergeRecipient(MXComposeRecipient::initWithContactAddressKind(contact, property.value,
                                                                   email ? MXComposeRecipientKind::EmailAddress : MXComposeRecipientKind::PhoneNumber));
}

void QYAddFriendViewController::contactPickerDidSelectContact(PCContactPickerViewController& picker, const PCContactRef& contact) {
    if (!contact) return;
    std::string address;
    MXComposeRecipientKind kind = MXComposeRecipientKind::EmailAddress;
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
        pendingSearchResults_.clear();
        searchManager_->cancelTaskWithID(*currentSearchTaskID_);
        currentSearchTaskID_.reset();
    } else {
        pendingSearchResults_.clear();
    }
    std::vector<std::string> chosen = recipientView_ ? recipientView_->uncommentedAddresses() : std::vector<std::string>{};
    chosen.insert(chosen.end(), currentAccountAddresses_.begin(), currentAccountAddresses_.end());
    if (!finishedPopulatingSuggestions_) chosen.insert(chosen.end(), currentFriendDestinations_.begin(), currentFriendDestinations_.end());
    context_->setOtherAddressesAlreadyChosen(std::move(chosen));
    currentSearchTaskID_ = searchManager_->searchForTextWithAutocompleteFetchContextConsumer(text, context_,
                                                                                            std::static_pointer_cast<MXSearchConsumer>(self()));
}

void QYAddFriendViewController::consumeAutocompleteSearchResultsTaskID(const std::vector<MXComposeRecipientRef>& results, int64_t taskID) {
    // Late results of a cancelled search would mix into the new list.
    if (currentSearchTaskID_ != taskID) return;
    pendingSearchResults_.insert(pendingSearchResults_.end(), results.begin(), results.end());
}

void QYAddFriendViewController::finishedSearchingForAutocompleteResults() {
    searchResults_ = pendingSearchResults_;
    if (!finishedPopulatingSuggestions_) populateSuggestions();
    tableView_->reloadData();
}

void QYAddFriendViewController::populateSuggestions() {
    if (searchResults_.size() > kSuggestionLimit) searchResults_.resize(kSuggestionLimit);
    suggestedContacts_ = searchResults_;
    searchManager_->setSearchTypes(kSuggestedSearchTypes);
    finishedPopulatingSuggestions_ = true;
    _setShowSuggestions(true);
}

void QYAddFriendViewController::_resetSearchResults() { pendingSearchResults_.clear(); }

void QYAddFriendViewController::didSelectRecipientAtIndex(const MXComposeRecipientRef& recipient, int64_t index) {
    searchManager_->didSelectRecipientAtIndex(recipient, index);
}

void QYAddFriendViewController::removeRecipient(const MXComposeRecipientRef& recipient) { searchManager_->removeRecipientResult(recipient); }

// ---- modes and the table

void QYAddFriendViewController::_setShowSuggestions(bool show) {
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
    tableView_->reloadData();
}

int64_t QYAddFriendViewController::numberOfSectionsInTableView(UXTableView&) { return 1; }

int64_t QYAddFriendViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    return static_cast<int64_t>(showSuggestions_ ? suggestedContacts_.size() : searchResults_.size());
}

std::shared_ptr<UXTableViewCell> QYAddFriendViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const auto& rows = showSuggestions_ ? suggestedContacts_ : searchResults_;
    if (path.row < 0 || static_cast<size_t>(path.row) >= rows.size()) return nullptr;
    const auto& recipient = rows[static_cast<size_t>(path.row)];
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
    const auto& rows = showSuggestions_ ? suggestedContacts_ : searchResults_;
    if (path.row < 0 || static_cast<size_t>(path.row) >= rows.size()) return 0.0;
    return MXRecipientTableViewCell::heightWithRecipientWidth(rows[static_cast<size_t>(path.row)], table.bounds().width());
}

std::optional<double> QYAddFriendViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) { return 0.0; }

void QYAddFriendViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (!showSuggestions_ && path.row >= 0 && static_cast<size_t>(path.row) < searchResults_.size()) {
        const auto picked = searchResults_[static_cast<size_t>(path.row)];
        recipientView_->clearText();
        // A picked search result is added as it is, never merged.
        recipientView_->addRecipient(picked);
        _setShowSuggestions(true);
        table.deselectRowAtIndexPathAnimated(path, true);
        return;
    }
    if (showSuggestions_ && path.row >= 0 && static_cast<size_t>(path.row) < suggestedContacts_.size())
        _mergeRecipient(suggestedContacts_[static_cast<size_t>(path.row)]);
    table.deselectRowAtIndexPathAnimated(path, true);
}
