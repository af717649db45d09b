#pragma once

// The contact card: a page showing one contact, or a number without a card
// (an unknown contact). The card needs the keys of descriptorForRequiredKeys
// fetched. The test face can refuse the next card.

#include <memory>
#include <string>
#include <vector>

#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/ui/UXViewController.h"

class PCContactViewController : public UXViewController {
    KQ_CLASS(PCContactViewController, UXViewController)

public:
    static std::vector<std::string> descriptorForRequiredKeys();
    // Nil when the contact lacks a required key (or the test face refuses).
    static std::shared_ptr<PCContactViewController> viewControllerForContact(const PCContactRef& contact);
    static std::shared_ptr<PCContactViewController> viewControllerForUnknownContact(const PCContactRef& contact);

    const PCContactRef& contact() const { return contact_; }
    bool isUnknownContact() const { return unknown_; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    const PCContactStoreRef& contactStore() const { return store_; }
    void setContactStore(PCContactStoreRef store) { store_ = std::move(store); }

protected:
    PCContactViewController() = default;

private:
    PCContactRef contact_;
    bool unknown_ = false;
    bool allowsEditing_ = true;
    PCContactStoreRef store_;
};

struct PCContactViewControllerTesting {
    // The next card asked for is not made.
    static void refuseNextCard();
};
