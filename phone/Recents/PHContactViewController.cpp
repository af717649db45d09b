/*
 * Makes a contact card and points it at the property a call came from. setRecentCall and setHandle
 * store their argument and pass its type and value to highlight, which finds the matching labelled
 * value on the contact and marks it by identifier. primaryPropertyKey works from the stored call
 * and handle instead, so it answers even when highlight found no match.
 */
#include "phone/Recents/PHContactViewController.h"

#include "phone/Ringset/Contacts/PCContact+Ringset.h"

KQ_REGISTER_CLASS(PHContactViewController)

namespace {

// The key a handle type leads with: none for unknown and generic, the card's own for other types.
std::optional<std::optional<std::string>> keyForHandleType(WXHandleType type) {
    // The two optional layers mean different things: an inner nullopt tells the caller to clear
    // the key, while the outer nullopt tells it to keep the key it has.
    switch (type) {
    case WXHandleType::Unknown:
    case WXHandleType::Generic: return std::optional<std::string>();
    case WXHandleType::PhoneNumber: return std::optional<std::string>(PCContactPhoneNumbersKey);
    case WXHandleType::EmailAddress: return std::optional<std::string>(PCContactEmailAddressesKey);
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<PHContactViewController> PHContactViewController::viewControllerForContact(const PCContactRef& contact) {
    auto card = std::shared_ptr<PHContactViewController>(new PHContactViewController());
    // Callers must expect null, which is the answer when the card could not be prepared for the
    // contact.
    return _prepareCard(*card, contact, false) ? card : nullptr;
}

std::shared_ptr<PHContactViewController> PHContactViewController::viewControllerForUnknownContact(const PCContactRef& contact) {
    auto card = std::shared_ptr<PHContactViewController>(new PHContactViewController());
    return _prepareCard(*card, contact, true) ? card : nullptr;
}

void PHContactViewController::highlight(WXHandleType type, const std::string& value, const std::string& isoCountryCode,
                                        bool important) {
    (void)isoCountryCode;
    // Nothing is marked on a card without a contact, and the call or handle is not replayed if a
    // contact arrives later.
    if (!contact()) return;
    const PCContact& person = *contact();
    switch (type) {
    case WXHandleType::EmailAddress:
        if (auto found = PCContactRingset::labeledValueForEmailAddress(person, value))
            highlightPropertyWithKeyIdentifierImportant(PCContactEmailAddressesKey, found->identifier, important);
        break;
    case WXHandleType::PhoneNumber: {
        // Keeps only digits and plus signs, so "+1 (415) 555-0123" is looked up as "+14155550123".
        std::string digits;
        for (char c : value)
            if ((c >= '0' && c <= '9') || c == '+') digits += c;
        if (auto found = PCContactRingset::labeledValueForPhoneNumber(person, PCPhoneNumber{digits}))
            highlightPropertyWithKeyIdentifierImportant(PCContactPhoneNumbersKey, found->identifier, important);
        break;
    }
    case WXHandleType::Generic: {
        // A generic handle is tried as a social profile user name, as it is neither a number nor
        // an address.
        PCSocialProfile profile;
        profile.username = value;
        if (auto found = PCContactRingset::labeledValueForSocialProfile(person, profile))
            highlightPropertyWithKeyIdentifierImportant(PCContactSocialProfilesKey, found->identifier, important);
        break;
    }
    case WXHandleType::Unknown: break;
    }
}

void PHContactViewController::setRecentCall(const QYRecentCallRef& call) {
    // The call is stored before the caller id is checked, so a call without one still affects
    // primaryPropertyKey.
    if (call == recentCall_) return;
    recentCall_ = call;
    if (!call || call->callerId().empty()) return;
    highlight(call->handleType(), call->callerId(), call->isoCountryCode(), call->callStatus() == kQYCallStatusMissed);
}

void PHContactViewController::setHandle(const QYHandle& handle) {
    if (handle_ == handle) return;
    handle_ = handle;
    highlight(handle.type, handle.value, "", false);
}

std::optional<std::string> PHContactViewController::primaryPropertyKey() const {
    std::optional<std::string> key = PCContactViewController::primaryPropertyKey();
    if (recentCall_)
        if (auto replaced = keyForHandleType(recentCall_->handleType())) key = *replaced;
    // Checked last so that the handle wins: a phone call combined with an e-mail handle gives the
    // e-mail key, and a generic handle clears the key.
    if (handle_)
        if (auto replaced = keyForHandleType(handle_->type)) key = *replaced;
    return key;
}
