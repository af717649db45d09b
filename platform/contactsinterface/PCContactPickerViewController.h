#pragma once

// The contacts store's pickers, as screens whose choices a test or a session
// makes: the contact picker (its settings kept as data; a chosen contact or a
// cancel goes to its delegate) and the favourites-entry picker, which offers
// the ways of reaching one contact and reports the chosen one as an entry.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/contacts/PCFavorites.h"
#include "platform/ui/UXViewController.h"

class PCContactPickerViewController;

class PCContactPickerDelegate {
public:
    virtual ~PCContactPickerDelegate() = default;
    virtual void contactPickerDidCancel(PCContactPickerViewController&) {}
    virtual void contactPickerDidSelectContact(PCContactPickerViewController&, const PCContactRef&) {}
    // One value of a contact's card (an e-mail address or a phone number).
    virtual void contactPickerDidSelectContactProperty(PCContactPickerViewController&, const PCContactRef&, const PCContactProperty&) {}
};

class PCContactPickerViewController : public UXViewController {
    KQ_CLASS(PCContactPickerViewController, UXViewController)

public:
    static std::shared_ptr<PCContactPickerViewController> init();

    std::shared_ptr<PCContactPickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PCContactPickerDelegate>& delegate) { delegate_ = delegate; }
    // Settings, data only.
    bool allowsEditing = true;
    bool autoCloses = true;
    bool hidesSearchableSources = false;
    int64_t mode = 0;
    bool onlyRealContacts = false;
    std::string predicateForEnablingContact;
    std::optional<std::string> prompt;
    bool definesPresentationContext = true;
    bool allowsCancel = true;
    bool hidesPromptInLandscape = false;
    // The card's values offered for picking, in order (PCContact…Key).
    std::vector<std::string> displayedPropertyKeys;
    // A contact can be chosen only with a value under one of these keys; none: every contact.
    std::vector<std::string> keysEnablingContact;
    // Whether choosing a contact selects it whole; otherwise only one of its values is picked.
    bool selectsWholeContact = true;
    bool isContactEnabled(const PCContact& contact) const;
    // How often the selection was cleared.
    int64_t invalidatedSelections() const { return invalidated_; }
    void invalidateSelectionAnimated(bool) { ++invalidated_; }

    // What the person does: the delegate hears it; an auto-closing picker dismisses itself first.
    // A disabled contact, or one that is not selected whole, picks nothing.
    void _selectContact(const PCContactRef& contact);
    void _selectProperty(const PCContactRef& contact, const PCContactProperty& property);
    void _cancel();

protected:
    PCContactPickerViewController() = default;

private:
    std::weak_ptr<PCContactPickerDelegate> delegate_;
    int64_t invalidated_ = 0;
};

class PCUIFavoritesEntryPicker;

class PCUIFavoritesEntryPickerDelegate {
public:
    virtual ~PCUIFavoritesEntryPickerDelegate() = default;
    virtual void favoritesEntryPickerDidPickEntry(PCUIFavoritesEntryPicker&, const PCFavoritesEntryRef&) = 0;
};

class PCUIFavoritesEntryPicker : public KQObject {
    KQ_CLASS(PCUIFavoritesEntryPicker, KQObject)

public:
    static std::shared_ptr<PCUIFavoritesEntryPicker> initWithContact(PCContactRef contact);
    // The name and phone numbers, e-mail addresses and profiles the choices come from.
    static std::vector<std::string> descriptorForRequiredKeys();
    const PCContactRef& contact() const { return contact_; }
    std::shared_ptr<PCUIFavoritesEntryPickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PCUIFavoritesEntryPickerDelegate>& delegate) { delegate_ = delegate; }
    // The screen that lists the choices, made on first use.
    const std::shared_ptr<UXViewController>& viewController();
    // One entry per phone number (a call) and e-mail address (a mail).
    std::vector<PCFavoritesEntryRef> entries() const;
    // The person picks one of `entries()`; the delegate hears it.
    void _pickEntryAtIndex(size_t index);

protected:
    PCUIFavoritesEntryPicker() = default;

private:
    PCContactRef contact_;
    std::weak_ptr<PCUIFavoritesEntryPickerDelegate> delegate_;
    std::shared_ptr<UXViewController> viewController_;
};
