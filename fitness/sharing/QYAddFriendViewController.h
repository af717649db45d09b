/*
 * Declares the controller of the invite screen, the suggestion entries it lists and the delegate
 * interface for its dismissal. The controller implements the callback interfaces of the recipient
 * field, the contact search, the contact picker and the table, so typed text, results, picks and
 * row taps arrive at one object holding the lists they share. Reachability answers are grouped as
 * a map from service to destinations, and a batch to send groups its recipients by service in the
 * same way. The entry and the controller are both made by static factories that return shared
 * pointers, and the controller's self() depends on that ownership.
 */
#pragma once

// The modal screen on which people are invited to share activity: a field
// of recipients at the top and a table below it of the search results for
// the text being typed (search mode) or of suggested contacts (suggestion
// mode). People come in by typing an address, picking a search result, a
// suggestion or a contact; one atom is kept per person. Whether an address
// can be invited is asked of the cloud and the messaging services; Send
// invites every recipient or none. Everything it presents goes through its
// navigation controller. Main thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fitness/sharing/QYSharingServices.h"
#include "platform/contactsinterface/PCContactPickerViewController.h"
#include "platform/kits/compose/MXComposeRecipientView.h"
#include "platform/kits/compose/MXContactSearchManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableView.h"

// Being inline, this is one array with one address in the whole program, however many sources
// include the header.
inline constexpr const char kQYAddFriendListenerID[] = "com.orvane.Rorovuz.listener";

// The display name of the messaging service's preferred account; none without one.
std::optional<std::string> MessagingCallerID();

// The display form of a phone number in the home country (format 1); none when it cannot be read.
std::optional<std::string> FormattedPhoneNumber(const std::optional<std::string>& number);

// One suggested contact: the person and the one address that proved reachable, with its service.
class QYContactWithReachableDestination : public KQObject {
    KQ_CLASS(QYContactWithReachableDestination, KQObject)

public:
    // The returned pointer is not const, so the fields can be filled in through it; the Ref alias
    // that the controller stores points to const, so an entry cannot be changed through the lists.
    static std::shared_ptr<QYContactWithReachableDestination> init();
    PCContactRef contact;
    // Two separate optionals keep the kind of the address known without parsing it again. Both
    // start empty, and when both are set shownAddress() lets the e-mail address win.
    std::optional<std::string> reachablePhoneNumber, reachableEmailAddress;
    std::string serviceIdentifier;
    // The address a row shows and the field compares: the e-mail address, else the formatted number.
    std::string shownAddress() const;

protected:
    QYContactWithReachableDestination() = default;
};
using QYContactWithReachableDestinationRef = std::shared_ptr<const QYContactWithReachableDestination>;

// Forward declaration is enough here, because the controller holds these managers only through
// shared_ptr.
class KSReachabilityManager;
// Declared ahead of its definition because the delegate interface below takes the controller by
// reference.
class QYAddFriendViewController;

class QYAddFriendViewControllerDelegate {
public:
    virtual ~QYAddFriendViewControllerDelegate() = default;
    virtual void addFriendViewControllerDidDismiss(QYAddFriendViewController& controller) = 0;
};

class QYAddFriendViewController : public UXViewController,
                                  public MXComposeRecipientViewDelegate,
                                  public MXSearchConsumer,
                                  public PCContactPickerDelegate,
                                  public UXTableViewDataSource,
                                  public UXTableViewDelegate {
    KQ_CLASS(QYAddFriendViewController, UXViewController)

public:
    static constexpr size_t kSuggestionLimit = 25;
    static constexpr double kPlaceholderRowHeight = 196;
    using ReachabilityMap = std::map<std::string, std::set<std::string>>;
    using ReachableUpdateHandler = std::function<void(const std::string& service, const std::string& destination)>;
    using ReachableCompletionHandler = std::function<void(const ReachabilityMap& destinationsByService)>;
    using SendBatch = std::map<std::string, std::vector<MXComposeRecipientRef>>;
    static std::shared_ptr<QYAddFriendViewController> initWithFriendListManagerFriendManager(
        std::shared_ptr<KSFriendListSectionManager> friendListManager, std::shared_ptr<QYFriendManager> friendManager);
    ~QYAddFriendViewController() override;

    // Null when no delegate was set or when it has since been destroyed, so check the result
    // before use. The returned pointer keeps the delegate alive for as long as the caller holds
    // it.
    std::shared_ptr<QYAddFriendViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // Only a weak reference is kept, so the caller must own the delegate elsewhere; one held by
    // nothing else expires at once.
    void setDelegate(const std::shared_ptr<QYAddFriendViewControllerDelegate>& delegate) { delegate_ = delegate; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void _fontSizeDidChange();

    void _cancelButtonTapped();
    void _dismissKeyboard();
    void _addContact();
    void _resetSearchResults();
    // 0 an e-mail address, 1 a phone number, 5 plain text: the compose kit's
    // recipient kinds.
    static int64_t _guessedKindForString(const std::string& text);
    void _searchForRecipientWithText(const std::string& text);
    // Returns a fresh list by value, so the caller may keep or change it without touching the
    // controller's state.
    std::vector<std::string> _destinationAddressesForCurrentAccount() const;
    void _setShowSuggestions(bool show);
    void _mergeRecipient(const MXComposeRecipientRef& recipient);
    static bool _contactHasEmailDestination(const PCContact& contact, const std::string& destination);
    static bool _contactHasPhoneNumberDestination(const PCContact& contact, const std::string& destination);

    // Reachability, suggestions and Send.
    void _queryAllServicesForDestinationsReachableUpdateHandlerCompletionHandler(const std::set<std::string>& destinations,
                                                                                  ReachableUpdateHandler update,
                                                                                  ReachableCompletionHandler completion);
    // One destination can be listed under several services, which is why a choice is needed. With
    // a map of A to {x} and B to {x, y}, y is found only under B, while x is found under both. The
    // result is an optional, so a caller must handle there being no service for the destination.
    static std::optional<std::string> _preferredServiceIdentifierForDestinationInReachableDestinationsByService(const std::string& destination,
                                                                                                              const ReachabilityMap& map);
    void _updateActivityIndicator();
    void _checkReachableForContactWithDestination(const MXComposeRecipientRef& recipient, const std::string& destination);
    void _populateSuggestedContactsWithReachability();
    void _addSuggestedContact(const QYContactWithReachableDestinationRef& contact);
    void setShownContacts(const std::vector<QYContactWithReachableDestinationRef>& contacts);
    void _refilterShownContacts();
    void _doneButtonTapped();
    MXComposeRecipientRef _recipientFromDestination(const std::string& destination) const;
    bool _destinationMatchesCurrentAccountDestination(const std::string& destination) const;
    // The batch holds one entry per service with its recipients: two people on service A and one
    // on service B make two entries, with lists of two and one. The completion carries one success
    // flag and one error for the batch as a whole, not a result per recipient.
    void _sendInviteToRecipientsByServiceCompletion(const SendBatch& batch, std::function<void(bool success, KQErrorRef error)> completion);
    // This accessor and the next return references to the live members, not snapshots. Copy the
    // list before looping over it if the loop can cause the controller to change it, since that
    // would invalidate the iterators.
    const std::vector<QYContactWithReachableDestinationRef>& reachableSuggestedContacts() const { return reachableSuggestedContacts_; }
    const std::vector<QYContactWithReachableDestinationRef>& unselectedShownContacts() const { return unselectedShownContacts_; }
    const std::shared_ptr<UXBarButtonItem>& sendButton() const { return sendItem_; }

    // Search results.
    void consumeAutocompleteSearchResultsTaskID(const std::vector<MXComposeRecipientRef>& results, int64_t taskID) override;
    // Unlike the results callback, this one carries no task ID, so the call itself does not tell
    // which search has ended.
    void finishedSearchingForAutocompleteResults() override;
    void didSelectRecipientAtIndex(const MXComposeRecipientRef& recipient, int64_t index);
    void removeRecipient(const MXComposeRecipientRef& recipient);

    // The recipient field.
    void composeHeaderViewDidChangeSize(MXComposeRecipientView& view, GRSize size) override;
    void composeRecipientViewRequestAddRecipient(MXComposeRecipientView& view) override;
    void composeRecipientViewDidFinishPickingRecipient(MXComposeRecipientView& view) override;
    void composeRecipientViewTextDidChange(MXComposeRecipientView& view, const std::string& text) override;
    void composeRecipientViewDidAddRecipient(MXComposeRecipientView& view, const MXComposeRecipientRef& recipient) override;
    void composeRecipientViewDidRemoveRecipient(MXComposeRecipientView& view, const MXComposeRecipientRef& recipient) override;
    void composeRecipientViewDidFinishEnteringAddress(MXComposeRecipientView& view, const std::string& address) override;

    // The contact picker.
    void contactPickerDidSelectContactProperty(PCContactPickerViewController& picker, const PCContactRef& contact,
                                               const PCContactProperty& property) override;
    void contactPickerDidSelectContact(PCContactPickerViewController& picker, const PCContactRef& contact) override;

    // The table.
    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // The optional keeps "no height given" apart from a height of 0.
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;

    const std::shared_ptr<MXComposeRecipientView>& recipientView() const { return recipientView_; }
    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<MXContactSearchManager>& searchManager() const { return searchManager_; }
    const std::shared_ptr<MXAutocompleteFetchContext>& fetchContext() const { return context_; }
    const std::shared_ptr<PCContactPickerViewController>& peoplePicker() const { return peoplePicker_; }
    const std::vector<MXComposeRecipientRef>& searchResults() const { return searchResults_; }
    // An empty optional stands for having no task, so no task number, not even 0, has to be
    // reserved for that.
    const std::optional<int64_t>& currentSearchTaskID() const { return currentSearchTaskID_; }
    bool showsSuggestions() const { return showSuggestions_; }
    bool finishedPopulatingSuggestions() const { return finishedPopulatingSuggestions_; }
    // The field's preferred height, as its priority-999 height constraint holds it.
    double composeInputLineHeight() const { return composeInputLineHeight_ ? composeInputLineHeight_->constant() : MXComposeRecipientView::kPreferredHeight; }

protected:
    QYAddFriendViewController() = default;

private:
    // Gives callbacks an owning pointer of the derived type. It works only while a shared_ptr owns
    // the controller, so it must not be called from the constructor or the destructor. A static
    // cast is enough, as this object is known to be of this class.
    std::shared_ptr<QYAddFriendViewController> self() {
        return std::static_pointer_cast<QYAddFriendViewController>(shared_from_this());
    }
    void dismissAndTellDelegate();
    void presentFromParent(const std::shared_ptr<UXViewController>& controller);

    // Shared ownership keeps both managers alive at least as long as this controller.
    std::shared_ptr<KSFriendListSectionManager> friendListManager_;
    std::shared_ptr<QYFriendManager> friendManager_;
    // Weak so that a delegate which owns this controller does not form a cycle that would keep
    // both alive.
    std::weak_ptr<QYAddFriendViewControllerDelegate> delegate_;
    std::vector<std::string> currentFriendDestinations_, currentAccountAddresses_;
    std::shared_ptr<MXComposeRecipientView> recipientView_;
    std::shared_ptr<UXTableView> tableView_;
    std::shared_ptr<MXContactSearchManager> searchManager_;
    std::shared_ptr<MXAutocompleteFetchContext> context_;
    std::optional<int64_t> currentSearchTaskID_;
    // Two lists of the same type: searchResults_ is the one the public accessor exposes, while
    // pendingSearchResults_ stays private to the class.
    std::vector<MXComposeRecipientRef> pendingSearchResults_, searchResults_;
    std::vector<std::shared_ptr<KSReachabilityManager>> reachabilityManagers_;
    // The three lists hold shared pointers, so one entry can stand in more than one of them
    // without being copied, and removing it from one list leaves the others intact.
    std::vector<QYContactWithReachableDestinationRef> reachableSuggestedContacts_, shownContacts_, unselectedShownContacts_;
    std::vector<std::string> sanitizedAccountAddresses_;
    std::shared_ptr<UXBarButtonItem> sendItem_;
    std::shared_ptr<PCContactPickerViewController> peoplePicker_;
    // The inline "class" declares PCMonogrammer in the enclosing namespace, so no separate forward
    // declaration or include is needed for this pointer.
    std::shared_ptr<class PCMonogrammer> monogrammer_;
    UXColorRef separatorColor_;
    // Both start false, so a new controller reports neither suggestion mode nor a finished
    // population until something sets them.
    bool showSuggestions_ = false, finishedPopulatingSuggestions_ = false;
    // Null until the constraint is made; composeInputLineHeight() then falls back to the recipient
    // view's preferred height, so it can be called at any time.
    UXLayoutConstraintRef composeInputLineHeight_;
    // The braces give the token a defined initial value before any observer is registered.
    KQObserverToken fontObserver_{};
};
