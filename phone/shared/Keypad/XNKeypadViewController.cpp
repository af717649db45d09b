/*
 * Runs the keypad screen around the number on the display: it names the number, picks the line to
 * call from, offers call types on a firm press and adds the number to contacts. A name comes from
 * the contacts first and then from the metadata cache; a miss there starts a fetch whose end is
 * announced by a notification that fills the name in later. The chosen line is kept both in the
 * controller and on the display, and both are set in one place. Sheets, alerts and lookups hold
 * the controller or the action weakly, because they can finish after it has gone.
 */
#include "phone/shared/Keypad/XNKeypadViewController.h"

#include "phone/PhoneApplication.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/PHDevice.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/device/WXCallCapabilities.h"
#include "platform/devicelink/QLXIDQueryController.h"
#include "platform/devicelink/QLXServiceAvailability.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXScreen.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"

namespace {
// The label of a number the keypad adds to a contact.
constexpr const char kMobileLabel[] = "mobile";
}  // namespace

std::shared_ptr<XNKeypadViewController> XNKeypadViewController::initWithDialerType(int32_t dialerType,
                                                                                 PCContactStoreRef store) {
    auto controller = std::shared_ptr<XNKeypadViewController>(new XNKeypadViewController());
    controller->_initDialerController(dialerType, std::move(store));
    std::weak_ptr<XNKeypadViewController> weak = controller;
    // The null sender accepts the notification from any cache object, and the main queue is asked
    // for because the handler changes the display.
    controller->metadataObserver_ = KQNotificationCenter::defaultCenter().addObserver<XNKeypadViewController>(
        weak, WXMetadataCacheDidFinishUpdatingNotification, nullptr, KQQueue::main(),
        [](XNKeypadViewController& self, const KQNotification&) { self._metadataCacheDidUpdate(); });
    return controller;
}

XNKeypadViewController::~XNKeypadViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(metadataObserver_);
}

WXMetadataDestinationIDRef XNKeypadViewController::destinationID(const std::string& text) const {
    // An unknown network country is passed on as an empty code.
    return WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode(text, WXNetworkCountryCode().value_or(""));
}

std::optional<std::string> XNKeypadViewController::pseudoNameStringForDestinationID(const std::string& text) {
    // The cache is handed over after creation, so it can still be null here; that case and an
    // empty display both read as no name.
    if (!metadataCache_ || text.empty()) return std::nullopt;
    auto entry = metadataCache_->metadataForDestinationID(*destinationID(text));
    if (!entry) return std::nullopt;
    // The order is the priority: call directory, then maps, then suggestions. If maps and
    // suggestions both have a name, the maps one is returned.
    for (auto name : {entry->metadataForProvider<WXCallDirectoryMetadataCacheDataProvider>(),
                      entry->metadataForProvider<WXMapsMetadataCacheDataProvider>(),
                      entry->metadataForProvider<WXSuggestionsMetadataCacheDataProvider>()})
        if (name) return name;
    return std::nullopt;
}

std::optional<std::string> XNKeypadViewController::_metadataNameForDialerText() {
    auto lcd = lcdView();
    return lcd ? pseudoNameStringForDestinationID(lcd->text()) : std::nullopt;
}

void XNKeypadViewController::_updateMetadataCacheIfPossible() {
    auto lcd = lcdView();
    if (!metadataCache_ || !lcd) return;
    const std::string text = lcd->text();
    // A half-typed number is not sent for lookup. For a valid one the call returns without a name,
    // and _metadataCacheDidUpdate shows what the cache then holds.
    if (TNIsValidPhoneNumberForCountry(text, WXNetworkCountryCode().value_or("")))
        metadataCache_->updateCacheWithDestinationIDs({destinationID(text)});
}

void XNKeypadViewController::_updateName() {
    auto lcd = lcdView();
    if (!lcd) return;
    const std::string text = lcd->text();
    // These stay empty when nothing matches, and passing them on clears the name left by the
    // previous number.
    std::optional<std::string> name, label;
    bool suggestion = false;
    if (!text.empty()) {
        auto result = contactResultForPhoneNumber(text);
        if (!result.contacts.empty()) {
            // A contact match wins over the cache, which is not asked at all in that case, and the
            // name is then not marked as a suggestion.
            name = result.localizedName;
            label = result.contactLabel;
        } else if (TNIsValidPhoneNumberForCountry(text, WXNetworkCountryCode().value_or(""))) {
            name = _metadataNameForDialerText();
            suggestion = name.has_value();
            // Fetches just on a miss, so a number whose name is already cached does not start
            // another update.
            if (!name) _updateMetadataCacheIfPossible();
        }
    }
    lcd->setNameNumberLabel(name, label, suggestion);
    // The lookup the timer was waiting to do has just been done, so it must not run a second time.
    stopLookupTimer();
}

void XNKeypadViewController::_metadataCacheDidUpdate() {
    // The observer is registered at creation, so an update can arrive before there is a view to
    // show it.
    if (!isViewLoaded()) return;
    if (auto lcd = lcdView()) lcd->setNameNumberLabel(_metadataNameForDialerText(), std::nullopt, true);
}

// Lines.

void XNKeypadViewController::viewDidLoad() {
    DialerController::viewDidLoad();
    if (_supportsHardpress()) {
        // The alert is created once, without actions;
        // _willBeginSystemProvidedPresentationOfAlertController fills it before each showing, when
        // the number is known.
        auto alert = PHDialerAlertController::alertControllerWithTitleMessagePreferredStyle(std::nullopt, std::nullopt,
                                                                                           UXAlertControllerStyleFirmPress);
        auto call = dialerView()->callButton();
        alert->setSourceView(call);
        // This pointer shares ownership with the controller but points at its delegate base.
        // Building a shared_ptr from this alone would start a second owner and delete the
        // controller twice.
        std::shared_ptr<UXAlertFirmPressDelegate> self(shared_from_this(), static_cast<UXAlertFirmPressDelegate*>(this));
        UXAlertControllerSetViewForSystemProvidedPresentation(alert, call, self);
        callTypeAlertController_ = alert;
    }
    // Devices without this ability skip the provider updates here, and
    // refreshLocalizedSenderIdentity returns early on them as well.
    if (!PHDevice::isDyadixCapable()) return;
    std::shared_ptr<WXCallProviderManagerDelegate> self(shared_from_this(), static_cast<WXCallProviderManagerDelegate*>(this));
    callProviderManager()->addDelegateQueue(self, nullptr);
}

void XNKeypadViewController::viewWillAppear(bool animated) {
    DialerController::viewWillAppear(animated);
    // Providers may have changed while the keypad was off screen, so the line is worked out again
    // on each appearance. This also replaces a line picked earlier from the sheet.
    refreshLocalizedSenderIdentity();
}

void XNKeypadViewController::providersChangedForProviderManager(WXCallProviderManager& manager) {
    KQLogDefault(PHDefaultLog(), "%@ is handling providersChangedForProviderManager %@", className(), manager.description());
    refreshLocalizedSenderIdentity();
}

void XNKeypadViewController::refreshLocalizedSenderIdentity() {
    if (!PHDevice::isDyadixCapable()) return;
    auto manager = callProviderManager();
    auto telephony = manager->telephonyProvider();
    // The provider is looked up again by its identifier; without a telephony provider the result
    // is null and the line is cleared below.
    auto provider = telephony ? manager->providerWithIdentifier(telephony->identifier()) : nullptr;
    WXSenderIdentityRef first;
    if (provider) {
        const auto& lines = provider->prioritizedSenderIdentities();
        // A line is shown just when there is a choice and the first one has a name. One line, or
        // two whose first name is empty, leaves the identity null.
        if (lines.size() >= 2 && !lines.front()->localizedName().empty()) first = lines.front();
    }
    // Called with null too, so a line that is no longer offered does not stay selected.
    updateLocalizedSenderIdentity(first);
}

void XNKeypadViewController::updateLocalizedSenderIdentity(const WXSenderIdentityRef& identity) {
    KQLogDefault(PHDefaultLog(), "Updating to localizedSenderIdentity %@",
                 identity ? identity->localizedName() : std::string("(null)"));
    // The controller's selection and the display's label are set together, so the line shown is
    // the line selected. Null clears both.
    setSelectedSenderIdentity(identity);
    if (auto lcd = lcdView()) lcd->setSenderIdentity(identity);
}

void XNKeypadViewController::dialerViewSenderIdentityWasTapped(PHAbstractDialerView&, const std::string&) {
    auto bundle = KQBundle::mainBundle();
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        bundle->localizedStringForKey("KEYPAD_CALL_WITH_SENDER_IDENTITY_TITLE", {}, "XNKeypad"), std::nullopt,
        UXAlertControllerStyle::ActionSheet);
    auto telephony = callProviderManager()->telephonyProvider();
    std::weak_ptr<XNKeypadViewController> weak = std::static_pointer_cast<XNKeypadViewController>(shared_from_this());
    // Without a telephony provider the sheet still opens, with Cancel as its one entry.
    if (telephony)
        for (const auto& line : telephony->prioritizedSenderIdentities()) {
            std::string format = bundle->localizedStringForKey("KEYPAD_CALL_WITH_SENDER_IDENTITY_%@", {}, "XNKeypad");
            std::string title = format;
            // Puts the line's name in place of the first marker: "Use %@" and "Work" give "Use
            // Work". A translation without the marker is shown unchanged.
            if (auto at = title.find("%@"); at != std::string::npos) title.replace(at, 2, line->localizedName());
            sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(
                title, UXAlertActionStyle::Default, [weak, line](UXAlertAction&) {
                    if (auto strong = weak.lock()) strong->updateLocalizedSenderIdentity(line);
                }));
        }
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(bundle->localizedStringForKey("CANCEL", {}, "XNKeypad"),
                                                                UXAlertActionStyle::Cancel, {}));
    presentViewControllerAnimatedCompletion(sheet, true, {});
}

// The firm-press call menu.

bool XNKeypadViewController::_supportsHardpress() { return UXDevice::currentDevice()->hasPressureSensitiveScreen(); }

bool XNKeypadViewController::_shouldPerformSystemProvidedPresentationOfAlertControllerAtLocation(UXAlertController&, GRPoint) {
    auto lcd = lcdView();
    // Stripping comes first, so a display with nothing but formatting on it does not open the
    // menu, just like an empty or absent one.
    auto stripped = lcd ? _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(lcd->text()) : std::nullopt;
    return stripped && !stripped->empty();
}

std::shared_ptr<UXViewController> XNKeypadViewController::_presentingViewControllerForSystemProvidedPresentationOfAlertController(
    UXAlertController&) {
    return std::static_pointer_cast<UXViewController>(shared_from_this());
}

void XNKeypadViewController::_willBeginSystemProvidedPresentationOfAlertController(UXAlertController& alert) {
    // The same alert serves every firm press, so the old entries have to go first or they would
    // pile up and call types would show twice.
    alert._setActions({});
    auto lcd = lcdView();
    auto stripped = lcd ? _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(lcd->text()) : std::nullopt;
    // The text is read again rather than carried over from the location check; with nothing to
    // call, the alert is left without entries.
    if (!stripped || stripped->empty()) return;
    // This form of the number is used for the availability queries alone; the entries themselves
    // pass on just the provider and the video flag.
    const std::string destination = WXCopyQLXCanonicalAddressForDestinationID(*stripped);
    auto bundle = KQBundle::mainBundle();
    std::weak_ptr<XNKeypadViewController> weak = std::static_pointer_cast<XNKeypadViewController>(shared_from_this());
    // Builds the handler for one entry. The provider is captured by value and the controller
    // weakly, since the controller owns the alert and the alert its handlers.
    auto callWith = [weak](const WXCallProviderRef& provider, bool video) {
        return [weak, provider, video](UXAlertAction&) {
            if (auto strong = weak.lock()) strong->performCallActionForCallProvider(provider, video);
        };
    };
    auto manager = callProviderManager();
    if (auto ocutel = manager->ocutelProvider()) {
        // Audio comes before video. A kind the device cannot display is left out altogether, while
        // one that is displayed but not yet confirmed is shown disabled.
        const std::pair<bool, const char*> kinds[] = {{false, "KEYPAD_OCUTEL_AUDIO"}, {true, "KEYPAD_OCUTEL_VIDEO"}};
        for (const auto& [video, key] : kinds) {
            if (video ? !WXCallCapabilities::supportsDisplayingOcutelVideoCalls()
                      : !WXCallCapabilities::supportsDisplayingOcutelAudioCalls())
                continue;
            auto action = UXAlertAction::actionWithTitleStyleHandler(bundle->localizedStringForKey(key, {}, "XNKeypad"),
                                                                     UXAlertActionStyle::Default, callWith(ocutel, video));
            // Starts disabled and must do so before the query below, whose answer is what enables
            // it. Until then, or if no answer comes, the entry cannot be chosen.
            action->setEnabled(false);
            alert.addAction(action);
            _updateActionForServiceWithDestination(action, video ? QLXServiceNameOcutel : QLXServiceNameCalling,
                                                   destination);
        }
    }
    // The plain call needs no availability query, so it is not disabled while the others wait for
    // theirs.
    if (auto telephony = manager->telephonyProvider())
        alert.addAction(UXAlertAction::actionWithTitleStyleHandler(bundle->localizedStringForKey("CALL", {}, "General"),
                                                                   UXAlertActionStyle::Default, callWith(telephony, false)));
    alert.addAction(UXAlertAction::actionWithTitleStyleHandler(bundle->localizedStringForKey("CANCEL", {}, "General"),
                                                               UXAlertActionStyle::Cancel, {}));
    if (auto call = dialerView()->callButton()) UXAlertControllerSetPresentationSource(alert, call, call->bounds());
}

void XNKeypadViewController::_updateActionForServiceWithDestination(const std::shared_ptr<UXAlertAction>& action,
                                                                    const std::string& service,
                                                                    const std::string& destination) {
    // Held weakly so that a slow query does not keep an entry whose menu has since been emptied or
    // refilled.
    std::weak_ptr<UXAlertAction> weak = action;
    // The answer arrives on a background queue and is passed to the main queue, because the action
    // is part of the interface. Status 1 enables the entry; any other value leaves it disabled.
    QLXIDQueryController::sharedInstance()->currentIDStatusForDestinationServiceListenerIDQueueCompletion(
        destination, service, "com.orvane.callwright.ZXCServiceAvailabilityListenerID",
        KQQueue::global(KQQoS::UserInteractive), [weak](int64_t status) {
            KQQueue::main()->async([weak, status] {
                if (auto action = weak.lock()) action->setEnabled(status == 1);
            });
        });
}

// Adding the number.

bool XNKeypadViewController::defaultActionIsOcutelAudio() const {
    auto application = kq::as<PhoneApplication>(UXApplication::sharedApplication());
    // An application object of another type counts as false.
    return application && application->defaultActionIsOcutelAudio();
}

void XNKeypadViewController::_addButtonClicked(UXControl&) {
    // Runs a lookup still waiting on its timer now, so the name on the display belongs to the
    // number about to be added.
    if (lookupPending()) _updateName();
    auto lcd = lcdView();
    if (!lcd) return;
    const std::string text = lcd->text();
    auto result = contactResultForPhoneNumber(text);
    auto self = std::static_pointer_cast<XNKeypadViewController>(shared_from_this());
    // An unknown number can be added. With no contacts at all there is nothing to add it to, so
    // the new-contact card opens directly; otherwise a sheet asks whether to use a new or an
    // existing contact.
    if (result.contacts.empty() && !text.empty()) {
        if (!_anyContactsExist()) {
            _addNewContact(_newContactWithPhoneNumber(text));
            return;
        }
        auto bundle = KQBundle::mainBundle();
        auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(std::nullopt, std::nullopt,
                                                                                      UXAlertControllerStyle::ActionSheet);
        std::weak_ptr<XNKeypadViewController> weak = self;
        sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(
            bundle->localizedStringForKey("ADD_TO_NEW", {}, "Dialer"), UXAlertActionStyle::Default, [weak](UXAlertAction&) {
                auto strong = weak.lock();
                // The display is read when the entry is tapped, and nothing happens if the
                // controller or its display has gone by then.
                if (auto lcd = strong ? strong->lcdView() : nullptr)
                    strong->_addNewContact(strong->_newContactWithPhoneNumber(lcd->text()));
            }));
        sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(
            bundle->localizedStringForKey("ADD_TO_EXISTING", {}, "Dialer"), UXAlertActionStyle::Default,
            [weak](UXAlertAction&) {
                if (auto strong = weak.lock()) strong->presentContactPicker();
            }));
        sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(bundle->localizedStringForKey("CANCEL", {}, "General"),
                                                                    UXAlertActionStyle::Cancel, {}));
        presentViewControllerAnimatedCompletion(sheet, true, {});
        return;
    }
    // What is left is a matched number or an empty display. A saved contact needs no adding, so
    // just a suggested first match goes on to a card, shown as an unknown contact.
    if (result.contacts.empty() || !result.contacts.front()->isSuggested()) return;
    auto card = PCContactViewController::viewControllerForUnknownContact(result.contacts.front());
    if (!card) return;
    card->setDelegate(self);
    presentViewControllerAnimatedCompletion(UXNavigationController::initWithRootViewController(card), true, {});
}

bool XNKeypadViewController::_anyContactsExist() {
    // The application's store comes first and the controller's own is the fallback. With neither,
    // the answer is false and _addButtonClicked goes straight to a new contact.
    auto store = PhoneApplication::contactStore();
    if (!store) store = contactStore();
    bool any = false;
    if (!store) return any;
    KQErrorRef error;
    // One hit settles the question, so the enumeration stops at the first contact and asks for
    // identifiers alone instead of loading whole records.
    store->enumerateContactsWithFetchRequestError(PCContactFetchRequest::initWithKeysToFetch({PCContactIdentifierKey}),
                                                  &error, [&](const PCContactRef&, bool* stop) {
                                                      any = true;
                                                      *stop = true;
                                                  });
    return any;
}

PCContactRef XNKeypadViewController::_newContactWithPhoneNumber(const std::string&) {
    // The display's text is the number, whatever the caller passed.
    auto lcd = lcdView();
    auto contact = PCMutableContact::init();
    // Without a display the contact is still made, with an empty number under the mobile label.
    contact->setPhoneNumbers(
        {PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(kMobileLabel, {lcd ? lcd->text() : ""})});
    return contact;
}

void XNKeypadViewController::_addNewContact(const PCContactRef& contact) {
    auto card = PCContactViewController::viewControllerForNewContact(contact);
    if (!card) return;
    // The delegate is what closes the card: contactViewControllerDidCompleteWithContact handles
    // both done and cancel.
    card->setDelegate(std::static_pointer_cast<XNKeypadViewController>(shared_from_this()));
    presentViewControllerAnimatedCompletion(UXNavigationController::initWithRootViewController(card), true, {});
}

void XNKeypadViewController::presentContactPicker() {
    auto picker = PCContactPickerViewController::init();
    picker->allowsEditing = true;
    // The picker has to stay up after a choice, because contactPickerDidSelectContact pushes the
    // card onto the picker's own navigation controller.
    picker->autoCloses = false;
    picker->mode = 2;
    picker->predicateForEnablingContact.clear();
    picker->setDelegate(std::static_pointer_cast<XNKeypadViewController>(shared_from_this()));
    presentViewControllerAnimatedCompletion(UXNavigationController::initWithRootViewController(picker), true, {});
}

std::shared_ptr<PCContactPickerViewController> XNKeypadViewController::presentedContactPicker() const {
    auto navigation = std::dynamic_pointer_cast<UXNavigationController>(presentedViewController());
    if (!navigation || navigation->viewControllers().empty()) return nullptr;
    // Looks at the bottom of the stack, not the top, so the picker is found even with a card
    // pushed over it. A card presented by itself has no picker below it and gives null.
    return std::dynamic_pointer_cast<PCContactPickerViewController>(navigation->viewControllers().front());
}

void XNKeypadViewController::contactPickerDidSelectContact(PCContactPickerViewController& picker, const PCContactRef& contact) {
    auto lcd = lcdView();
    // The temporary contact carries just the displayed number, which the card offers as an
    // addition to the chosen contact.
    auto card = PCContactViewController::viewControllerForUpdatingContactWithPropertiesFromContact(
        contact, _newContactWithPhoneNumber(lcd ? lcd->text() : ""));
    if (!card) return;
    card->setDelegate(std::static_pointer_cast<XNKeypadViewController>(shared_from_this()));
    // Pushed rather than presented, so that finishing the card can pop back to the picker.
    if (auto navigation = picker.navigationController()) navigation->pushViewControllerAnimated(card, true);
}

void XNKeypadViewController::contactPickerDidCancel(PCContactPickerViewController&) {
    dismissViewControllerAnimatedCompletion(true, {});
}

void XNKeypadViewController::contactViewControllerDidCompleteWithContact(PCContactViewController&, const PCContactRef& contact) {
    // The number may have a contact now, so the name is looked up again before the card goes,
    // whether it was saved or cancelled.
    _updateName();
    // Done on a card over the picker goes back to the picker; a cancelled card closes what is shown.
    auto picker = presentedContactPicker();
    // A null contact means the card was cancelled. A saved new contact has no picker under it, so
    // it falls through to the dismissal like a cancel does.
    if (contact && picker && picker->navigationController()) {
        picker->navigationController()->popViewControllerAnimated(true);
        return;
    }
    dismissViewControllerAnimatedCompletion(true, {});
}

std::shared_ptr<XNKeypadViewController> XNMakeKeypadTab() {
    auto services = XNApplicationServices::sharedInstance();
    auto tab = XNKeypadViewController::initWithDialerType(0, services->suggestedContactStore());
    // The manager has to be set before the view loads, since viewDidLoad can already use it to
    // register as a delegate. The cache may come later, because its users check for null.
    tab->setCallProviderManager(services->callProviderManager());
    tab->setMetadataCache(services->metadataCache());
    return tab;
}
