#pragma once

// The contact card: a page showing one contact, or a number without a card
// (an unknown contact). The card needs the keys of descriptorForRequiredKeys
// fetched, and looks as the contact style current when it was made
// (PCContactStyle.h). The test face can refuse the next card.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/ui/UXViewController.h"

class PCContactViewController;
class PCContactStyle;

// Told when the card's editing ends, with the contact as it was saved (none when cancelled).
class PCContactViewControllerDelegate {
public:
    virtual ~PCContactViewControllerDelegate() = default;
    virtual void contactViewControllerDidCompleteWithContact(PCContactViewController& card, const PCContactRef& contact) = 0;
};

class PCContactViewController : public UXViewController {
    KQ_CLASS(PCContactViewController, UXViewController)

public:
    static std::vector<std::string> descriptorForRequiredKeys();
    // Nil when the contact lacks a required key (or the test face refuses).
    static std::shared_ptr<PCContactViewController> viewControllerForContact(const PCContactRef& contact);
    static std::shared_ptr<PCContactViewController> viewControllerForUnknownContact(const PCContactRef& contact);
    // A card that creates `contact`; one that adds the properties of `properties` to an existing `contact`.
    static std::shared_ptr<PCContactViewController> viewControllerForNewContact(const PCContactRef& contact);
    static std::shared_ptr<PCContactViewController> viewControllerForUpdatingContactWithPropertiesFromContact(
        const PCContactRef& contact, const PCContactRef& properties);
    bool isNewContact() const { return new_; }
    // The contact whose properties an updating card adds; none on other cards.
    const PCContactRef& propertiesContact() const { return properties_; }

    const PCContactRef& contact() const { return contact_; }
    bool isUnknownContact() const { return unknown_; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    const PCContactStoreRef& contactStore() const { return store_; }
    void setContactStore(PCContactStoreRef store) { store_ = std::move(store); }

    // What the card offers (a mask of the card's own bits), and whether it offers anything.
    uint64_t actions() const { return actions_; }
    void setActions(uint64_t actions) { actions_ = actions; }
    bool allowsActions() const { return allowsActions_; }
    void setAllowsActions(bool allows) { allowsActions_ = allows; }
    bool shouldShowLinkedContacts() const { return showsLinked_; }
    void setShouldShowLinkedContacts(bool shows) { showsLinked_ = shows; }
    // The property the card marks, by key and labelled-value identifier.
    struct Highlight {
        std::string key, identifier;
        bool important = false;
        friend bool operator==(const Highlight&, const Highlight&) = default;
    };
    const std::optional<Highlight>& highlightedProperty() const { return highlight_; }
    void highlightPropertyWithKeyIdentifierImportant(std::string key, std::string identifier, bool important)
    {
        highlight_ = Highlight{std::move(key), std::move(identifier), important};
    }
    // The key of the property the card leads with; none here.
    virtual std::optional<std::string> primaryPropertyKey() const { return std::nullopt; }
    // A line under the name, and the name shown when the contact has none.
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    const std::optional<std::string>& alternateName() const { return alternateName_; }
    void setAlternateName(std::optional<std::string> name) { alternateName_ = std::move(name); }
    // A controller whose view heads the card.
    const std::shared_ptr<UXViewController>& contactHeaderViewController() const { return header_; }
    void setContactHeaderViewController(std::shared_ptr<UXViewController> header) { header_ = std::move(header); }
    const std::shared_ptr<PCContactStyle>& style() const { return style_; }
    // The view takes the style's background.
    void viewDidLoad() override;
    std::shared_ptr<PCContactViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PCContactViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The end of an edit: the delegate is told.
    void _completeWithContact(const PCContactRef& contact)
    {
        if (auto d = delegate()) d->contactViewControllerDidCompleteWithContact(*this, contact);
    }

protected:
    PCContactViewController() = default;
    // A card of a subclass: the checks and set-up of the two makers; false when no card may be made.
    static bool _prepareCard(PCContactViewController& card, const PCContactRef& contact, bool unknown);

private:
    PCContactRef contact_;
    PCContactRef properties_;
    bool unknown_ = false;
    bool new_ = false;
    bool allowsEditing_ = true;
    PCContactStoreRef store_;
    uint64_t actions_ = 0;
    bool allowsActions_ = true;
    bool showsLinked_ = false;
    std::optional<Highlight> highlight_;
    std::optional<std::string> message_, alternateName_;
    std::shared_ptr<UXViewController> header_;
    std::weak_ptr<PCContactViewControllerDelegate> delegate_;
    std::shared_ptr<PCContactStyle> style_;
};

struct PCContactViewControllerTesting {
    // The next card asked for is not made.
    static void refuseNextCard();
};
