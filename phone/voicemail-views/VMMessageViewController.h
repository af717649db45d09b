#pragma once

// The screen of one voicemail message: caller, label and date, transcript
// and a player, inside a message view. It finds the caller in the contacts,
// follows the message's flags, the contacts, the text size, the locale and
// the time zone. Main thread only.

#include <memory>
#include <optional>

#include "phone/voicemail-views/VMMessageView.h"
#include "phone/voicemail-views/VMViewControllers.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/stores/contacts/PCContactStore.h"

// A message as logs show it: identifier and flags only (the rest is the caller's).
std::string VMVoicemailLogText(const VMVoicemailRef& message);

class VMMessageViewController : public VMViewController {
    KQ_CLASS(VMMessageViewController, VMViewController)

public:
    static std::shared_ptr<VMMessageViewController> initWithContactStore(PCContactStoreRef store);
    // Not offered: reports its selector and gives nothing.
    static std::shared_ptr<VMMessageViewController> initWithManager(VMVoicemailManagerRef manager);
    ~VMMessageViewController() override;

    const VMVoicemailRef& voicemailMessage() const { return message_; }
    // The very message held changes nothing. Does not reload: call reloadData.
    void setVoicemailMessage(VMVoicemailRef message);
    // Made on first use; a manager of its own, apart from `manager`.
    const VMVoicemailManagerRef& voicemailManager();
    const PCContactRef& contact() const { return contact_; }
    void setContact(PCContactRef contact) { contact_ = std::move(contact); }
    const std::shared_ptr<PCContactFormatter>& contactFormatter();
    void setContactFormatter(std::shared_ptr<PCContactFormatter> f) { contactFormatter_ = std::move(f); }
    const PCContactStoreRef& contactStore() const { return contactStore_; }
    const std::shared_ptr<KQDateFormatter>& dateFormatter();
    void setDateFormatter(std::shared_ptr<KQDateFormatter> f) { dateFormatter_ = std::move(f); }
    const std::shared_ptr<VMPlayerControlsViewController>& playerControlsViewController();
    const std::shared_ptr<VMMessageHeaderView>& headerView() const { return headerView_; }
    void setHeaderView(std::shared_ptr<VMMessageHeaderView> view) { headerView_ = std::move(view); }
    const std::shared_ptr<VMMessageView>& messageView() const { return messageView_; }

    void loadView() override;
    void viewDidLoad() override;
    void reloadData();
    // The last of the contact's numbers that is like `number`; none without the numbers key or a match.
    std::optional<PCLabeledValue<PCPhoneNumber>> labeledValueForPhoneNumber(const PCPhoneNumber& number) const;

    void handleContactStoreDidChangeNotification(const KQNotification& notification);
    void handleContentSizeCategoryDidChangeNotification(const KQNotification& notification);
    void handleCurrentLocaleDidChangeNotification(const KQNotification& notification);
    void handleSystemTimeZoneDidChangeNotification(const KQNotification& notification);
    void handleVoicemailManagerVoicemailsDidChangeNotification(const KQNotification& notification);

    // Whether the voicemails-changed observation is held (tests).
    bool _observesVoicemails() const { return voicemailsObserver_ != nullptr; }

protected:
    VMMessageViewController() = default;
    void _initWithContactStore(PCContactStoreRef store);

private:
    VMVoicemailRef message_;
    VMVoicemailManagerRef voicemailManager_;
    PCContactRef contact_;
    std::shared_ptr<PCContactFormatter> contactFormatter_;
    PCContactStoreRef contactStore_;
    std::shared_ptr<KQDateFormatter> dateFormatter_;
    std::shared_ptr<VMPlayerControlsViewController> playerControlsViewController_;
    std::shared_ptr<VMMessageHeaderView> headerView_;
    std::shared_ptr<VMMessageView> messageView_;
    KQObserverToken voicemailsObserver_;
};
