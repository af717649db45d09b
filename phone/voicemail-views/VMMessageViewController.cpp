/*
 * Ties one voicemail message to its contact, its audio and the view that shows it. Setting a
 * message looks up the contact and hands the audio URL to the player, while reloadData separately
 * pushes texts and transcript into the view, so a message can be set before the view is loaded.
 * System notifications lead back to reloadData, after dropping whatever cached formatter or
 * contact they make stale. Flag changes go through setVoicemailMessage instead, with a newly
 * fetched copy of the message.
 */
#include "phone/voicemail-views/VMMessageViewController.h"

#include "phone/voicemail-views/VMMessageTranscriptViewModel.h"
#include "phone/voicemail-views/VMVoicemail+Contacts.h"
#include "platform/core/KQUnavailable.h"
#include "platform/intl/KQLocale.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/stores/contacts/PCPhoneNumberMatching.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(VMMessageViewController)

namespace {

std::vector<std::string> contactKeys()
{
    auto keys = PCContactFormatter::descriptorForRequiredKeysForStyle(0);
    // The formatter's keys cover only what a name needs; labeledValueForPhoneNumber finds nothing
    // in a contact that lacks the phone numbers key.
    keys.push_back(PCContactPhoneNumbersKey);
    return keys;
}

}  // namespace

std::string VMVoicemailLogText(const VMVoicemailRef& message)
{
    // A message with identifier 7 and flags 3 gives "<VMVoicemail identifier=7 flags=3>".
    return message ? KQFormat("<VMVoicemail identifier=%llu flags=%u>", message->identifier(), message->flags())
                   : std::string("(null)");
}

std::shared_ptr<VMMessageViewController> VMMessageViewController::initWithManager(VMVoicemailManagerRef)
{
    return KQSelectors::unavailableInitializer<VMMessageViewController>("initWithManager:");
}

std::shared_ptr<VMMessageViewController> VMMessageViewController::initWithContactStore(PCContactStoreRef store)
{
    auto controller = std::shared_ptr<VMMessageViewController>(new VMMessageViewController());
    controller->_initWithContactStore(std::move(store));
    return controller;
}

void VMMessageViewController::_initWithContactStore(PCContactStoreRef store)
{
    // The base class receives a new manager, which the player controls controller later gets
    // through manager(). The one from voicemailManager() is created separately.
    _initWithManager(VMVoicemailManager::init());
    // Set before the observers are registered, because their handlers look up contacts in this
    // store.
    contactStore_ = std::move(store);
    observe(PCContactStoreDidChangeNotification, &VMMessageViewController::handleContactStoreDidChangeNotification);
    observe(UXContentSizeCategoryDidChangeNotification, &VMMessageViewController::handleContentSizeCategoryDidChangeNotification);
    observe(KQCurrentLocaleDidChangeNotification, &VMMessageViewController::handleCurrentLocaleDidChangeNotification);
    observe(KQSystemTimeZoneDidChangeNotification, &VMMessageViewController::handleSystemTimeZoneDidChangeNotification);
}

// The observer's block holds the controller weakly, so the controller can be destroyed while a
// message is still set, and its observation ends here.
VMMessageViewController::~VMMessageViewController() { KQNotificationCenter::defaultCenter().removeObserver(voicemailsObserver_); }

const VMVoicemailManagerRef& VMMessageViewController::voicemailManager()
{
    if (!voicemailManager_) voicemailManager_ = VMVoicemailManager::init();
    return voicemailManager_;
}

const std::shared_ptr<PCContactFormatter>& VMMessageViewController::contactFormatter()
{
    // Setting the member to null is how it is reset: the next call builds a new formatter.
    if (!contactFormatter_) {
        contactFormatter_ = PCContactFormatter::init();
        contactFormatter_->setStyle(0);
    }
    return contactFormatter_;
}

const std::shared_ptr<KQDateFormatter>& VMMessageViewController::dateFormatter()
{
    if (!dateFormatter_) {
        dateFormatter_ = KQDateFormatter::init();
        dateFormatter_->setDateStyle(KQDateFormatterStyle::Long);
        // Days near today come out as relative words where the locale has them, other days as a
        // long date. The time of day is left out.
        dateFormatter_->setDoesRelativeDateFormatting(true);
        dateFormatter_->setTimeStyle(KQDateFormatterStyle::None);
    }
    return dateFormatter_;
}

const std::shared_ptr<VMPlayerControlsViewController>& VMMessageViewController::playerControlsViewController()
{
    // May be created before the view loads, since setVoicemailMessage needs it for the URL.
    // loadView later takes the controls view from this same controller.
    if (!playerControlsViewController_) playerControlsViewController_ = VMPlayerControlsViewController::initWithManager(manager());
    return playerControlsViewController_;
}

void VMMessageViewController::loadView()
{
    VMViewController::loadView();
    auto root = view();
    root->setBackgroundColor(UXColor::whiteColor());
    auto messageView = VMMessageView::init();
    // Replaces the controls view that the message view made for itself, so the visible controls
    // are the ones this controller drives.
    messageView->setPlayerControlsView(playerControlsViewController()->playerControlsView());
    messageView_ = messageView;
    messageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(messageView);
    UXLayoutConstraint::activateConstraints({
        messageView->topAnchor().constraintEqualToAnchor(root->topAnchor()),
        messageView->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        messageView->heightAnchor().constraintEqualToAnchor(root->heightAnchor()),
        messageView->widthAnchor().constraintEqualToAnchor(root->widthAnchor()),
    });
}

void VMMessageViewController::viewDidLoad()
{
    VMViewController::viewDidLoad();
    // Catches up with a message set before the view existed, when reloadData had no message view
    // to fill.
    if (message_) reloadData();
}

void VMMessageViewController::setVoicemailMessage(VMVoicemailRef message)
{
    // Compares references, not identifiers, so a newly fetched copy of the same message still
    // passes and replaces the old one.
    if (message == message_) return;
    KQLogInfo(VMInterfaceLog(), "Setting voicemail message (%@).", VMVoicemailLogText(message));
    message_ = std::move(message);
    PCContactRef contact;
    if (message_) {
        // One observation covers successive messages. It is added with the first one and removed
        // when the message becomes null.
        if (!voicemailsObserver_) {
            // The block outlives this call in the notification center; a strong reference there
            // would keep the controller alive and its destructor from running.
            std::weak_ptr<VMMessageViewController> weak = kq::as<VMMessageViewController>(shared_from_this());
            voicemailsObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
                VMVoicemailVoicemailsChangedNotification, nullptr, nullptr, [weak](const KQNotification& n) {
                    if (auto self = weak.lock()) self->handleVoicemailManagerVoicemailsDidChangeNotification(n);
                });
        }
        contact = contactUsingContactStore(*message_, contactStore_, contactKeys());
        playerControlsViewController()->setURL(message_->dataURL());
    } else {
        KQNotificationCenter::defaultCenter().removeObserver(voicemailsObserver_);
        voicemailsObserver_ = nullptr;
        // Without a message the player loses its URL, and the contact assigned below is null.
        playerControlsViewController()->setURL(std::nullopt);
    }
    contact_ = contact;
}

void VMMessageViewController::reloadData()
{
    KQLogInfo(VMInterfaceLog(), "Reloading view (%@) with data store (%@).", messageView_ ? messageView_->description() : "(null)",
              VMVoicemailLogText(message_));
    // Until loadView has run there is nothing to fill; viewDidLoad reloads later if a message is
    // set.
    if (!messageView_) return;
    // Without a message the texts are empty.
    auto text = [](std::string value) { return std::make_shared<const std::string>(std::move(value)); };
    // Name and label are looked up in the store for the message itself, so they don't depend on
    // contact_.
    messageView_->setLocalizedHeadline(text(message_ ? displayNameUsingContactStore(*message_, contactStore_) : ""));
    messageView_->setLocalizedSubheadline(text(message_ ? displayLabelUsingContactStore(*message_, contactStore_) : ""));
    // The date formatter may return no string, which is shown as empty text.
    messageView_->setLocalizedDate(text(message_ ? dateFormatter()->stringFromDate(message_->date()).value_or("") : ""));
    if (message_ && message_->transcript()) {
        messageView_->transcriptView()->setHideAccessoryViews(true);
        // The view model is in place before the transcript is revealed, so a previous message's
        // text doesn't appear first.
        messageView_->transcriptView()->setViewModel(VMMessageTranscriptViewModel::initWithMessage(*message_));
        messageView_->setShouldDisplayTranscript(true);
    } else {
        messageView_->setShouldDisplayTranscript(false);
    }
    messageView_->setNeedsLayout();
    messageView_->layoutIfNeeded();
}

std::optional<PCLabeledValue<PCPhoneNumber>> VMMessageViewController::labeledValueForPhoneNumber(const PCPhoneNumber& number) const
{
    // The key check comes before the numbers are read, because a contact may have been fetched
    // without them.
    if (!contact_ || !contact_->isKeyAvailable(PCContactPhoneNumbersKey)) return std::nullopt;
    std::optional<PCLabeledValue<PCPhoneNumber>> found;
    // The loop doesn't stop at a match: if the second and fourth numbers are both like the given
    // one, the fourth is returned with its label.
    for (const auto& value : contact_->phoneNumbers())
        if (PCPhoneNumberIsLike(value.value, number)) found = value;
    return found;
}

void VMMessageViewController::handleContactStoreDidChangeNotification(const KQNotification& n)
{
    KQLogInfo(VMInterfaceLog(), "%@", n.name);
    // Replaces the held contact, which was read from the store before the change.
    if (message_) contact_ = contactUsingContactStore(*message_, contactStore_);
    reloadData();
}

void VMMessageViewController::handleContentSizeCategoryDidChangeNotification(const KQNotification& n)
{
    KQLogInfo(VMInterfaceLog(), "%@", n.name);
    reloadData();
}

void VMMessageViewController::handleCurrentLocaleDidChangeNotification(const KQNotification& n)
{
    KQLogInfo(VMInterfaceLog(), "%@", n.name);
    // Must come before reloadData, which then gets a formatter built under the new locale through
    // dateFormatter().
    dateFormatter_ = nullptr;
    reloadData();
}

void VMMessageViewController::handleSystemTimeZoneDidChangeNotification(const KQNotification& n)
{
    KQLogInfo(VMInterfaceLog(), "%@", n.name);
    // The cached formatters are dropped first, so the date written by reloadData comes from one
    // created after the time zone change.
    dateFormatter_ = nullptr;
    contactFormatter_ = nullptr;
    reloadData();
}

void VMMessageViewController::handleVoicemailManagerVoicemailsDidChangeNotification(const KQNotification& n)
{
    KQLogInfo(VMInterfaceLog(), "%@", n.name);
    if (!message_) return;
    // By identifier: the changed copy differs from the shown one in the very flags that changed.
    KQArray changed = n.userInfo.get(VMVoicemailVoicemailFlagsChangedKey).arrayValue();
    bool holdsCurrent = false;
    // With message 7 on screen, a change list holding 4 and 7 matches, while one holding only 4
    // leaves everything as it is. Entries that aren't voicemails are skipped.
    for (size_t i = 0; i < changed.count(); ++i) {
        auto other = changed.get(i).objectAs<VMVoicemail>();
        if (other && other->identifier() == message_->identifier()) holdsCurrent = true;
    }
    if (!holdsCurrent) return;
    // Takes the manager's current copy, not the one in the notification. If the manager returns
    // null, the message is cleared together with its contact, player URL and observer.
    setVoicemailMessage(voicemailManager()->voicemailWithIdentifier(message_->identifier()));
}
