#pragma once

// The contacts interface's round picture of one contact: its photo when it
// has one, else its initials on a disc (the platform's monogram), drawn in
// pictures of the window at the view's size.

#include <memory>
#include <string>

#include "platform/stores/contacts/PCContact.h"
#include "platform/ui/UXView.h"

class PCAvatarView : public UXView {
    KQ_CLASS(PCAvatarView, UXView)

public:
    static std::shared_ptr<PCAvatarView> initWithFrame(GRRect frame);
    const PCContactRef& contact() const { return contact_; }
    void setContact(PCContactRef contact);
    // Whose initials show when there is no contact or it has no name (a
    // favourite whose card the store does not hold): its first and last word.
    const std::string& fallbackName() const { return fallbackName_; }
    void setFallbackName(std::string name);
    // Off: only a photo shows, never initials.
    bool allowsMonograms() const { return allowsMonograms_; }
    void setAllowsMonograms(bool allows);

    // What the view shows at `side` points: the contact's thumbnail (or its
    // image), else the monogram; none when there is neither a contact nor a name.
    UXImageRef avatarImageOfSide(double side) const;
    // The initials the view draws; empty when it shows a photo or nothing.
    std::string initials() const;
    // The contact's keys the view reads (fetch them with the contact).
    static std::vector<std::string> descriptorForRequiredKeys();

    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    PCAvatarView() = default;

private:
    PCContactRef contact_;
    std::string fallbackName_;
    bool allowsMonograms_ = true;
};
