/*
 * Runs pairing by hand: a list page gathers nearby watches from a discovery controller, and
 * choosing a row makes a passkey page for that watch. Making the passkey page already starts the
 * registry's passcode pairing, so the page begins to listen for the registry's request before it
 * asks for the pairing. The request marks the page as asked and hands the watch's advertised
 * traits to the shared attribute controller; the typed code then goes to the registry. A refusal
 * leads back to the list, while a cancel resets the whole setup flow through the app object.
 */
#include "companion/setup/ZEBSecurePairing.h"

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(ZEBSecurePairingFlowViewController)
KQ_REGISTER_CLASS(ZEBSecurePairingHeader)
KQ_REGISTER_CLASS(ZEBSecurePairingViewController)
KQ_REGISTER_CLASS(ZEBSecurePairingPasskeyEntryViewController)

namespace {

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

// The name comes back unfiltered, because the list tells watches apart by it and the advertising
// info is parsed from it. Pass it through ZEBDisplayableAdvertisedName before showing it.
std::string advertisedName(const VXPairedDeviceRegistry::DeviceRef& device) {
    return VXDeviceValueForProperty(device, VXDevicePropertyAdvertisedName).stringValue();
}

// Tells resetSetupFlowAnimatedForEvent why the flow is reset. The setup engine passes 20 for its
// own start-over, so the two cases stay distinct.
constexpr uint64_t kPasskeyCancelledEvent = 21;

// The passkey page made last, for the session step below.
std::weak_ptr<ZEBSecurePairingPasskeyEntryViewController>& newestPasskeyPage() {
    // Held weakly, so the session step never keeps a dismissed page alive: once the page is
    // destroyed, lock() gives null and the step reports that no page shows.
    static std::weak_ptr<ZEBSecurePairingPasskeyEntryViewController> page;
    return page;
}

// {"step": "passkeyAsked"}: passes once the newest passkey page heard the registry ask for the code
// the watch shows; a session waits for it with {"step": "waitFor", "check": {"step": "passkeyAsked"}}.
std::optional<std::string> passkeyAsked(const KQDictionary& arguments) {
    // A returned text is the reason for failing and nullopt means passed. Arguments are checked
    // before the page, so a mistyped step is reported as such and not as a page that is still
    // missing.
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto page = newestPasskeyPage().lock();
    if (!page) return std::string("no passkey page shows");
    if (!page->_wasAskedForPasskey()) return std::string("the watch has not asked for the passkey");
    return std::nullopt;
}

// The initializer runs with the other static initializers, which registers the step without a call
// from anywhere; the bool just gives the lambda something to initialize.
const bool kStepRegistered = [] {
    KQSessionSteps::registerStep("passkeyAsked", "passes once the newest passkey page heard the registry ask for the code", passkeyAsked);
    return true;
}();

}  // namespace

// Walks the bytes as UTF-8: the lead byte gives the length and the character is copied whole, so
// the cut does not split it. The limit counts characters, not bytes, so 32 four-byte characters
// give 128 bytes. Dropped control characters do not use up the limit: the bytes 41 07 C3 A9 give
// 41 C3 A9, counted as two characters.
std::string ZEBDisplayableAdvertisedName(const std::string& name) {
    std::string shown;
    size_t characters = 0;
    for (size_t i = 0; i < name.size() && characters < kZEBAdvertisedNameDisplayLimit;) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // A continuation byte without its lead (0x80 to 0xBF) falls through to length 1 and is
        // kept as a character of its own, so the loop moves forward whatever the bytes are.
        size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // A name may end inside a character: a last byte of 0xE2 asks for 3 bytes where 1 is left,
        // and the length becomes 1.
        length = std::min(length, name.size() - i);
        if (!(length == 1 && (byte < 0x20 || byte == 0x7F))) {
            shown.append(name, i, length);
            ++characters;
        }
        i += length;
    }
    return shown;
}

// ---- flow

std::shared_ptr<ZEBSecurePairingFlowViewController> ZEBSecurePairingFlowViewController::init() {
    // The base setup runs after a shared_ptr owns the object, since shared_from_this cannot work
    // inside a constructor. The constructor is protected, so callers have to come through here.
    auto flow = std::shared_ptr<ZEBSecurePairingFlowViewController>(new ZEBSecurePairingFlowViewController());
    flow->_initFlow();
    return flow;
}

// The base flow is given a class rather than an instance; the list page names its header the same
// way in headerClass().
const KQClass* ZEBSecurePairingFlowViewController::pairingControllerClass() { return ZEBSecurePairingViewController::kqClass(); }

// ---- header

UXAttributedStringRef ZEBSecurePairingHeader::pairingInstructionAttributedString() {
    UXTextAttributes attributes = UXTextAttributes::withFont(XKTFontWithSize(20));
    UXParagraphStyle paragraph;
    paragraph.alignment = UXTextAlignment::Center;
    attributes.paragraphStyle = paragraph;
    return UXAttributedString::initWithString(KQFormat(localized("SECURE_PAIR_INSTRUCTIONS")), attributes);
}

std::string ZEBSecurePairingHeader::deviceListTitleName() { return localized("DEVICES"); }

// ---- list page

const KQClass* ZEBSecurePairingViewController::headerClass() { return ZEBSecurePairingHeader::kqClass(); }

// Made on first use and then kept, so that begin, the device queries and end reach the same
// controller. The reference is to the member and is valid as long as the page is.
const std::shared_ptr<VXDeviceDiscoveryController>& ZEBSecurePairingViewController::discoveryController() {
    if (!discovery_) discovery_ = VXDeviceDiscoveryController::init();
    return discovery_;
}

void ZEBSecurePairingViewController::beginDiscovery() {
    KQLogDefault(zeb_log(), "[[VXDeviceDiscoveryController sharedInstance] begin]");
    discoveryController()->begin();
}

// Ends the search on the controller that beginDiscovery() started. Called without a begin, it
// still creates a controller first, through discoveryController().
void ZEBSecurePairingViewController::endDiscovery() {
    KQLogDefault(zeb_log(), "[[VXDeviceDiscoveryController sharedInstance] end]");
    discoveryController()->end();
}

// Appends new watches and removes none, so row numbers already on screen keep pointing at the same
// watch, which cellNameForRow() and didSelectRowAtIndexPath() rely on. With A and B listed and B,
// C, C discovered, the first C is added and the answer is true; a second call with the same input
// answers false.
bool ZEBSecurePairingViewController::updateDiscoveredDevices() {
    const auto discovered = discoveryController()->discoveredDevices();
    std::set<std::string> known;
    KQArray knownNames;
    for (const auto& device : displayedDevices()) {
        const std::string name = advertisedName(device);
        if (name.empty()) continue;
        // The set holds the full names and the log list the shortened ones, so two names that
        // differ after the display limit still count as two watches.
        known.insert(name);
        knownNames.add(ZEBDisplayableAdvertisedName(name));
    }
    KQArray fresh;
    for (const auto& device : discovered) fresh.add(ZEBDisplayableAdvertisedName(advertisedName(device)));
    KQLogDefault(zeb_log(), "Get fresh list of devices from VX: %@", KQValue(fresh));
    KQLogDefault(zeb_log(), "Known Devices: %@", KQValue(knownNames));
    bool appended = false;
    for (const auto& device : discovered) {
        const std::string name = advertisedName(device);
        // The first watch with a name wins; a name listed once is never listed again.
        if (name.empty() || !known.insert(name).second) continue;
        displayedDevices().push_back(device);
        appended = true;
    }
    return appended;
}

std::string ZEBSecurePairingViewController::cellNameForRow(int64_t row) {
    if (row < 0 || size_t(row) >= displayedDevices().size()) return "";
    // A name that does not parse leaves the second placeholder empty; the cell does not fall back
    // to the raw advertised name.
    const auto info = QDRZizaziAdvertisingInfoFromName(advertisedName(displayedDevices()[size_t(row)]));
    return KQFormat(localized("TROVIK_%@_%@"), localized("ORVANE_WATCH_ALL_STRING"),
                    ZEBDisplayableAdvertisedName(info ? info->name : std::string()));
}

std::shared_ptr<UXViewController> ZEBSecurePairingViewController::didSelectRowAtIndexPath(UXIndexPath path) {
    // A row outside the list gives null. For a row inside it, the call does more than build a
    // page: initWithDevice() starts the pairing at once, so do not call it to preview a page.
    if (path.row < 0 || size_t(path.row) >= displayedDevices().size()) return nullptr;
    return ZEBSecurePairingPasskeyEntryViewController::initWithDevice(displayedDevices()[size_t(path.row)]);
}

// ---- passkey page

std::shared_ptr<ZEBSecurePairingPasskeyEntryViewController> ZEBSecurePairingPasskeyEntryViewController::initWithDevice(
    VXPairedDeviceRegistry::DeviceRef device) {
    // The order below matters. The device is stored before the pairing call reads it, and the
    // passcode observer is in place before the registry is told to pair; a request posted earlier
    // would be missed, and the page would never count as asked.
    auto page = std::shared_ptr<ZEBSecurePairingPasskeyEntryViewController>(new ZEBSecurePairingPasskeyEntryViewController());
    page->_initPasskeyEntry();
    page->device_ = std::move(device);
    newestPasskeyPage() = page;
    // The callbacks hold the page weakly. The page owns its bar button and observer token, so a
    // strong capture could keep it alive in a cycle, and the registry may answer after the page is
    // gone.
    std::weak_ptr<ZEBSecurePairingPasskeyEntryViewController> weak = page;
    page->passcodeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryDeviceNeedsPasscode, nullptr, nullptr, [weak](const KQNotification& notification) {
            if (auto self = weak.lock()) self->gotPinAndDevice(notification);
        });
    VXPairedDeviceRegistry::sharedInstance()->companionPasscodePairWithDeviceWithOptionsOperationHasBegun(
        page->device_, {}, [weak](const KQErrorRef& error) {
            // Success is just logged: the next step comes from the passcode notification, not from
            // this callback.
            if (!error) {
                KQLogDefault(zeb_log(), "(NEW UHP) Pair Began");
                return;
            }
            KQLogError(zeb_log(), "(NEW UHP) Pair Failed %@", error->description());
            // pairingRefused() presents an alert and pops pages, which belongs on the main queue
            // whatever queue the registry calls back on.
            KQQueue::main()->async([weak] {
                if (auto self = weak.lock()) self->pairingRefused();
            });
        });
    // With the back button hidden, Cancel is the way out the page offers, so leaving goes through
    // pressedCancel() and the app's reset instead of a plain pop that would leave the pairing
    // running.
    page->navigationItem()->setHidesBackButtonAnimated(true, false);
    page->navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Cancel,
                                                           [weak](UXBarButtonItem&) {
                                                               if (auto self = weak.lock()) self->pressedCancel();
                                                           }),
        false);
    return page;
}

ZEBSecurePairingPasskeyEntryViewController::~ZEBSecurePairingPasskeyEntryViewController() {
    // The token is already gone if the registry asked for the code, because gotPinAndDevice()
    // removes it and clears it.
    if (passcodeObserver_) KQNotificationCenter::defaultCenter().removeObserver(passcodeObserver_);
}

void ZEBSecurePairingPasskeyEntryViewController::enteredPasskey(const std::string& passkey) {
    // The registry takes the code as a number; leading zeros are the watch's to judge.
    int64_t value = 0;
    // Characters other than digits are skipped and leading zeros vanish in the number: "004 271"
    // is sent as "4271", and an empty passkey as "0".
    for (char c : passkey)
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    VXPairedDeviceRegistry::sharedInstance()->notifyPasscodeForDevice(std::to_string(value), device_);
    if (QDRZizaziPerformanceMonitor::isRecordingMetrics())
        QDRZizaziPerformanceMonitor::beginActivity(QDRZizaziWatchPairingActivity);
    // The block captures nothing, so the notification is posted even when the page has been
    // dismissed within the quarter second.
    KQQueue::main()->after(kAlternatePathDelay, [] {
        KQNotificationCenter::defaultCenter().postNotificationName(ZEBDeviceAlternatePathBeganConnectingNotification);
    });
}

void ZEBSecurePairingPasskeyEntryViewController::pressedCancel() {
    KQLogDefault(zeb_log(), "(NEW UHP) %d %s", int64_t(__LINE__), std::string("-[ZEBSecurePairingPasskeyEntryViewController pressedCancel:]"));
    // The page does not pop itself; the app object tears the flow down. Without an app object, the
    // tap is just logged.
    if (auto app = ZEBPreferencesAppController::shared()) app->resetSetupFlowAnimatedForEvent(true, kPasskeyCancelledEvent);
}

void ZEBSecurePairingPasskeyEntryViewController::gotPinAndDevice(const KQNotification& notification) {
    // The observer is used once: it goes with the first request, so later requests do not run this
    // again for the same page.
    if (passcodeObserver_) KQNotificationCenter::defaultCenter().removeObserver(passcodeObserver_);
    passcodeObserver_.reset();
    // Set before the device is looked at, so the page counts as asked even if the notification
    // carries no usable device.
    asked_ = true;
    // The passcode the notification may carry is neither logged nor kept.
    auto device = kq::as<VXDevice>(notification.userInfo.get(VXPairedDeviceRegistryDevice).objectValue());
    const std::string name = advertisedName(device);
    KQLogDefault(zeb_log(), "Needs passcode for %@ (%@)", device ? device->description() : std::string("no device"),
                 ZEBDisplayableAdvertisedName(name));
    const auto info = QDRZizaziAdvertisingInfoFromName(name);
    // A name that parses updates material and size in the shared controller; one that does not
    // leaves those values as they were. The app's active watch is updated in both cases.
    if (info) {
        KQLogDefault(zeb_log(), "deviceInfo %@", KQFormat("name %@ version %d material %d size %d",
                                                          ZEBDisplayableAdvertisedName(info->name), info->version,
                                                          info->material, info->size));
        auto attributes = QDRZizaziWatchAttributeController::sharedDeviceController();
        attributes->setMaterial(info->material);
        attributes->setInternalSize(info->size);
        KQLogDefault(zeb_log(), "Attempt to pair with: %@", attributes->description());
    } else {
        KQLogDefault(zeb_log(), "deviceInfo %@", std::string("(null)"));
        KQLogError(zeb_log(), "Attempt to pair with invalid device (version Magic Code mismatch).");
    }
    if (auto app = ZEBPreferencesAppController::shared()) app->updateActiveWatch(device);
}

void ZEBSecurePairingPasskeyEntryViewController::pairingRefused() {
    // Back to the list, so the user does not type a code nobody waits for.
    std::weak_ptr<ZEBSecurePairingPasskeyEntryViewController> weak =
        std::static_pointer_cast<ZEBSecurePairingPasskeyEntryViewController>(shared_from_this());
    // May run much later, when the user dismisses the alert. By then the page can be gone or
    // covered, and popping without the top-page check would remove some other page.
    auto back = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto navigation = self->navigationController(); navigation && navigation->topViewController() == self)
            navigation->popViewControllerAnimated(true);
    };
    auto app = ZEBPreferencesAppController::shared();
    // With a setup engine the pop waits for the alert to be answered; without an app or engine
    // there is no alert and the page goes back at once.
    if (auto engine = app ? app->setupController() : nullptr)
        engine->displayGenericPairingFailureAlertWithCompletion(back);
    else
        back();
}
