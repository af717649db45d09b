#pragma once

// The contacts interface's round picture of one contact; the contact is
// kept as data (no picture is drawn here).

#include <memory>

#include "platform/stores/contacts/PCContact.h"
#include "platform/ui/UXView.h"

class PCAvatarView : public UXView {
    KQ_CLASS(PCAvatarView, UXView)

public:
    static std::shared_ptr<PCAvatarView> initWithFrame(GRRect frame);
    const PCContactRef& contact() const { return contact_; }
    void setContact(PCContactRef contact) { contact_ = std::move(contact); }

protected:
    PCAvatarView() = default;

private:
    PCContactRef contact_;
};
