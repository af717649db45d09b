#pragma once

// One recipient of a compose field: the address typed or picked (a phone
// number or an e-mail address), the contact it came from when there is one,
// and its kind.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/stores/contacts/PCContact.h"

// The numbers callers store and compare: 0 an e-mail address, 1 a phone number, 5 typed text with
// no digit in it (neither an address nor a number yet).
enum class MXComposeRecipientKind : int64_t { EmailAddress = 0, PhoneNumber = 1, Text = 5 };

class MXComposeRecipient : public KQObject {
    KQ_CLASS(MXComposeRecipient, KQObject)

public:
    static std::shared_ptr<MXComposeRecipient> initWithContactAddressKind(std::shared_ptr<const PCContact> contact, std::string address,
                                                                         MXComposeRecipientKind kind);
    // The address as given; empty when there is none.
    const std::string& address() const { return address_; }
    const std::shared_ptr<const PCContact>& contact() const { return contact_; }
    MXComposeRecipientKind kind() const { return kind_; }
    std::string description() const override;

protected:
    MXComposeRecipient() = default;

private:
    std::shared_ptr<const PCContact> contact_;
    std::string address_;
    MXComposeRecipientKind kind_ = MXComposeRecipientKind::Text;
};
using MXComposeRecipientRef = std::shared_ptr<const MXComposeRecipient>;
