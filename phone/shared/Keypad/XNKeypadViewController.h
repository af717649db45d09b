#pragma once

// The Keypad tab: the handset keypad controller with the name under the
// typed number, from a matching contact or else the caller metadata cache
// (fetched on demand and shown as a suggestion), and on dual-SIM phones the
// line to call from, shown as a pill and picked from a sheet. Main thread
// only.

#include <memory>
#include <optional>
#include <string>

#include "phone/shared/Keypad/DialerController.h"
#include "phone/shared/Keypad/PHDialerAlertController.h"
#include "platform/contactsinterface/PCContactPickerViewController.h"
#include "platform/contactsinterface/PCContactViewController.h"
#include "platform/stores/telephony/WXMetadataCache.h"
#include "platform/ui/UXAlertFirmPress.h"

class XNKeypadViewController : public DialerController,
                               public WXCallProviderManagerDelegate,
                               public PCContactViewControllerDelegate,
                               public PCContactPickerDelegate,
                               public UXAlertFirmPressDelegate {
    KQ_CLASS(XNKeypadViewController, DialerController)

public:
    static std::shared_ptr<XNKeypadViewController> initWithDialerType(int32_t dialerType,
                                                                      PCContactStoreRef contactStore = nullptr);
    ~XNKeypadViewController() override;

    const WXMetadataCacheRef& metadataCache() const { return metadataCache_; }
    void setMetadataCache(WXMetadataCacheRef cache) { metadataCache_ = std::move(cache); }

    void _updateName() override;
    std::optional<std::string> pseudoNameStringForDestinationID(const std::string& text) override;
    std::optional<std::string> _metadataNameForDialerText();
    void _updateMetadataCacheIfPossible();
    void _metadataCacheDidUpdate();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void refreshLocalizedSenderIdentity();
    void updateLocalizedSenderIdentity(const WXSenderIdentityRef& identity);
    void dialerViewSenderIdentityWasTapped(PHAbstractDialerView& view, const std::string& identity) override;
    void providersChangedForProviderManager(WXCallProviderManager& manager) override;

    // Adding the number: a new card with it, or an existing contact chosen for it, or a suggestion's card.
    void _addButtonClicked(UXControl& sender) override;
    // The application's default action is the video-calling service's audio call (a device without telephony).
    bool defaultActionIsOcutelAudio() const override;
    bool _anyContactsExist();
    PCContactRef _newContactWithPhoneNumber(const std::string& number);
    void _addNewContact(const PCContactRef& contact);
    void contactViewControllerDidCompleteWithContact(PCContactViewController& card, const PCContactRef& contact) override;
    void contactPickerDidSelectContact(PCContactPickerViewController& picker, const PCContactRef& contact) override;
    void contactPickerDidCancel(PCContactPickerViewController& picker) override;

    // The call button's firm-press menu (devices with a pressure-sensitive screen only).
    const std::shared_ptr<PHDialerAlertController>& callTypeAlertController() const { return callTypeAlertController_; }
    void setCallTypeAlertController(std::shared_ptr<PHDialerAlertController> alert) {
        callTypeAlertController_ = std::move(alert);
    }
    static bool _supportsHardpress();
    bool _shouldPerformSystemProvidedPresentationOfAlertControllerAtLocation(UXAlertController& alert,
                                                                             GRPoint location) override;
    std::shared_ptr<UXViewController> _presentingViewControllerForSystemProvidedPresentationOfAlertController(
        UXAlertController& alert) override;
    // Rebuilds the menu for the number shown.
    void _willBeginSystemProvidedPresentationOfAlertController(UXAlertController& alert) override;
    // Enables the action once the destination is reachable on the service (answered on main).
    void _updateActionForServiceWithDestination(const std::shared_ptr<UXAlertAction>& action, const std::string& service,
                                                const std::string& destination);

protected:
    XNKeypadViewController() = default;

private:
    WXMetadataDestinationIDRef destinationID(const std::string& text) const;
    void presentContactPicker();
    std::shared_ptr<PCContactPickerViewController> presentedContactPicker() const;

    WXMetadataCacheRef metadataCache_;
    KQObserverToken metadataObserver_;
    std::shared_ptr<PHDialerAlertController> callTypeAlertController_;
};

// The tab the tab bar shows: made once, over the shared services.
std::shared_ptr<XNKeypadViewController> XNMakeKeypadTab();
