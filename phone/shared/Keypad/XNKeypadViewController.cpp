#include "phone/shared/Keypad/XNKeypadViewController.h"

#include "phone/shared/PHApplicationServices.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"

std::shared_ptr<XNKeypadViewController> XNKeypadViewController::initWithDialerType(int32_t dialerType,
                                                                                 PCContactStoreRef store) {
    auto controller = std::shared_ptr<XNKeypadViewController>(new XNKeypadViewController());
    controller->_initDialerController(dialerType, std::move(store));
    std::weak_ptr<XNKeypadViewController> weak = controller;
    controller->metadataObserver_ = KQNotificationCenter::defaultCenter().addObserver<XNKeypadViewController>(
        weak, WXMetadataCacheDidFinishUpdatingNotification, nullptr, KQQueue::main(),
        [](XNKeypadViewController& self, const KQNotification&) { self._metadataCacheDidUpdate(); });
    return controller;
}

XNKeypadViewController::~XNKeypadViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(metadataObserver_);
}

WXMetadataDestinationIDRef XNKeypadViewController::destinationID(const std::string& text) const {
    return WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode(text, WXNetworkCountryCode().value_or(""));
}

std::optional<std::string> XNKeypadViewController::pseudoNameStringForDestinationID(const std::string& text) {
    if (!metadataCache_ || text.empty()) return std::nullopt;
    auto entry = metadataCache_->metadataForDestinationID(*destinationID(text));
    if (!entry) return std::nullopt;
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
    if (TNIsValidPhoneNumberForCountry(text, WXNetworkCountryCode().value_or("")))
        metadataCache_->updateCacheWithDestinationIDs({destinationID(text)});
}

void XNKeypadViewController::_updateName() {
    auto lcd = lcdView();
    if (!lcd) return;
    const std::string text = lcd->text();
    std::optional<std::string> name, label;
    bool suggestion = false;
    if (!text.empty()) {
        auto result = contactResultForPhoneNumber(text);
        if (!result.contacts.empty()) {
            name = result.localizedName;
            label = result.contactLabel;
        } else if (TNIsValidPhoneNumberForCountry(text, WXNetworkCountryCode().value_or(""))) {
            name = _metadataNameForDialerText();
            suggestion = name.has_value();
            if (!name) _updateMetadataCacheIfPossible();
        }
    }
    lcd->setNameNumberLabel(name, label, suggestion);
    stopLookupTimer();
}

void XNKeypadViewController::_metadataCacheDidUpdate() {
    if (!isViewLoaded()) return;
    if (auto lcd = lcdView()) lcd->setNameNumberLabel(_metadataNameForDialerText(), std::nullopt, true);
}

std::shared_ptr<XNKeypadViewController> XNMakeKeypadTab() {
    auto services = XNApplicationServices::sharedInstance();
    auto tab = XNKeypadViewController::initWithDialerType(0, services->suggestedContactStore());
    tab->setCallProviderManager(services->callProviderManager());
    tab->setMetadataCache(services->metadataCache());
    return tab;
}
