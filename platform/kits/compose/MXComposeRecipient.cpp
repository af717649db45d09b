/*
 * Builds a recipient from a contact, an address and a kind, storing them as given: nothing checks
 * that the kind suits the address.
 */
#include "platform/kits/compose/MXComposeRecipient.h"

KQ_REGISTER_CLASS(MXComposeRecipient)

std::shared_ptr<MXComposeRecipient> MXComposeRecipient::initWithContactAddressKind(std::shared_ptr<const PCContact> contact,
                                                                                 std::string address, MXComposeRecipientKind kind) {
    // The constructor is protected, so std::make_shared could not call it.
    auto recipient = std::shared_ptr<MXComposeRecipient>(new MXComposeRecipient());
    recipient->contact_ = std::move(contact);
    recipient->address_ = std::move(address);
    recipient->kind_ = kind;
    return recipient;
}

std::string MXComposeRecipient::description() const { return "<MXComposeRecipient " + address_ + ">"; }
