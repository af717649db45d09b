/*
 * Makes contact cards through four factories that share _prepareCard, which checks the contact and
 * fills in the card. When a check fails the factory returns null and the card is dropped. A card
 * keeps the style that was current at its creation, so making another style current later does not
 * alter it; the background colour is applied when the view loads.
 */
#include "platform/contactsinterface/PCContactViewController.h"

#include <atomic>

#include "platform/contactsinterface/PCContactStyle.h"
#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(PCContactViewController)

namespace {

// One process-wide flag, cleared by the test reset so that a pending refusal does not leak into
// the next test.
std::atomic<bool>& refuseNext() {
    static std::atomic<bool> flag{false};
    static const bool registered = [] {
        kq::detail::addTestResetHook([] { flag = false; });
        return true;
    }();
    (void)registered;
    return flag;
}

}  // namespace

std::vector<std::string> PCContactViewController::descriptorForRequiredKeys() {
    return {PCContactGivenNameKey, PCContactFamilyNameKey, PCContactPhoneNumbersKey, PCContactEmailAddressesKey};
}

bool PCContactViewController::_prepareCard(PCContactViewController& card, const PCContactRef& contact, bool unknown) {
    // The null test comes first, so a null contact leaves a pending refusal in place. The exchange
    // reads and clears the flag in one step, so one request uses up one refusal.
    if (!contact || refuseNext().exchange(false)) return false;
    // Only a card for a known contact insists on the fetched keys.
    if (!unknown && !contact->areKeysAvailable(descriptorForRequiredKeys())) return false;
    card.contact_ = contact;
    card.unknown_ = unknown;
    card.style_ = PCContactStyle::currentStyle();
    return true;
}

void PCContactViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    // A style without a background colour leaves the view's own untouched.
    if (style_ && style_->backgroundColor) view()->setBackgroundColor(style_->backgroundColor);
}

std::shared_ptr<PCContactViewController> PCContactViewController::viewControllerForContact(const PCContactRef& contact) {
    auto card = std::shared_ptr<PCContactViewController>(new PCContactViewController());
    return _prepareCard(*card, contact, false) ? card : nullptr;
}

std::shared_ptr<PCContactViewController> PCContactViewController::viewControllerForUnknownContact(const PCContactRef& contact) {
    auto card = std::shared_ptr<PCContactViewController>(new PCContactViewController());
    return _prepareCard(*card, contact, true) ? card : nullptr;
}

std::shared_ptr<PCContactViewController> PCContactViewController::viewControllerForNewContact(const PCContactRef& contact) {
    auto card = std::shared_ptr<PCContactViewController>(new PCContactViewController());
    // Passing true skips the key check, as a new contact may be largely empty; the unknown mark is
    // then taken off again.
    if (!_prepareCard(*card, contact, true)) return nullptr;
    card->unknown_ = false;
    card->new_ = true;
    return card;
}

std::shared_ptr<PCContactViewController> PCContactViewController::viewControllerForUpdatingContactWithPropertiesFromContact(
    const PCContactRef& contact, const PCContactRef& properties) {
    auto card = std::shared_ptr<PCContactViewController>(new PCContactViewController());
    // The properties are tested before the card is prepared, so a call without them does not use
    // up a pending refusal.
    if (!properties || !_prepareCard(*card, contact, true)) return nullptr;
    card->unknown_ = false;
    card->properties_ = properties;
    return card;
}

// Calling this twice before a card is requested still refuses just one, as it sets a flag and not
// a count.
void PCContactViewControllerTesting::refuseNextCard() { refuseNext() = true; }
