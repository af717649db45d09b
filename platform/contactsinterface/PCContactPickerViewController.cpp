/*
 * Turns a person's choices into delegate calls for two pickers. The contact picker checks that the
 * contact is enabled, dismisses itself if it auto-closes, then reports. The favourites picker
 * builds its entries from the contact on each call and reports one by its index. Delegates are
 * held weakly, so a choice made after one is gone is not reported.
 */
#include "platform/contactsinterface/PCContactPickerViewController.h"

#include "platform/stores/contacts/PCContactFormatter.h"

KQ_REGISTER_CLASS(PCContactPickerViewController)
KQ_REGISTER_CLASS(PCUIFavoritesEntryPicker)

std::shared_ptr<PCContactPickerViewController> PCContactPickerViewController::init() {
    auto picker = std::shared_ptr<PCContactPickerViewController>(new PCContactPickerViewController());
    picker->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return picker;
}

bool PCContactPickerViewController::isContactEnabled(const PCContact& contact) const {
    if (keysEnablingContact.empty()) return true;
    // The keys are alternatives: with both e-mail and phone listed, a contact with just a phone
    // number is enabled. Other keys match nothing here.
    for (const auto& key : keysEnablingContact) {
        if (key == PCContactEmailAddressesKey && !contact.emailAddresses().empty()) return true;
        if (key == PCContactPhoneNumbersKey && !contact.phoneNumbers().empty()) return true;
    }
    return false;
}

void PCContactPickerViewController::_selectContact(const PCContactRef& contact) {
    // The checks come before the dismissal, so a refused choice leaves the picker open and the
    // delegate unaware.
    if (!contact || !isContactEnabled(*contact) || !selectsWholeContact) return;
    if (autoCloses) dismissViewControllerAnimatedCompletion(true, {});
    if (auto d = delegate()) d->contactPickerDidSelectContact(*this, contact);
}

void PCContactPickerViewController::_selectProperty(const PCContactRef& contact, const PCContactProperty& property) {
    // selectsWholeContact is not consulted, so a single value can be picked in either mode.
    if (!contact || !isContactEnabled(*contact)) return;
    if (autoCloses) dismissViewControllerAnimatedCompletion(true, {});
    if (auto d = delegate()) d->contactPickerDidSelectContactProperty(*this, contact, property);
}

void PCContactPickerViewController::_cancel() {
    // Dismissal is requested before the delegate hears of it, the same order as for a selection.
    if (autoCloses) dismissViewControllerAnimatedCompletion(true, {});
    if (auto d = delegate()) d->contactPickerDidCancel(*this);
}

std::shared_ptr<PCUIFavoritesEntryPicker> PCUIFavoritesEntryPicker::initWithContact(PCContactRef contact) {
    auto picker = std::shared_ptr<PCUIFavoritesEntryPicker>(new PCUIFavoritesEntryPicker());
    picker->contact_ = std::move(contact);
    return picker;
}

std::vector<std::string> PCUIFavoritesEntryPicker::descriptorForRequiredKeys() {
    // The formatter's keys come first because entries() uses the formatter to name each entry;
    // reading a name needs them fetched.
    std::vector<std::string> keys = PCContactFormatter::descriptorForRequiredKeysForStyle(0);
    for (const char* key : {PCContactPhoneNumbersKey, PCContactEmailAddressesKey, PCContactSocialProfilesKey})
        keys.push_back(key);
    return keys;
}

const std::shared_ptr<UXViewController>& PCUIFavoritesEntryPicker::viewController() {
    // Later calls return the same screen, as a reference to the member, so it is valid only while
    // the picker lives.
    if (!viewController_) viewController_ = UXViewController::init();
    return viewController_;
}

std::vector<PCFavoritesEntryRef> PCUIFavoritesEntryPicker::entries() const {
    std::vector<PCFavoritesEntryRef> entries;
    if (!contact_) return entries;
    auto formatter = PCContactFormatter::init();
    // One name serves all entries; a contact the formatter has no name for gives an empty string.
    std::string name = formatter->stringFromContact(*contact_).value_or("");
    // Numbers go before addresses, and picking by index relies on that order: two numbers and one
    // address give calls at 0 and 1 and a mail at 2.
    for (const auto& number : contact_->phoneNumbers())
        entries.push_back(PCFavoritesEntry::initWithNameProperty(
            name, {contact_->identifier(), PCContactPhoneNumbersKey, number.identifier, number.value.stringValue, number.label},
            PCActionTypeAudioCall, ""));
    for (const auto& address : contact_->emailAddresses())
        entries.push_back(PCFavoritesEntry::initWithNameProperty(
            name, {contact_->identifier(), PCContactEmailAddressesKey, address.identifier, address.value, address.label},
            PCActionTypeMail, ""));
    return entries;
}

void PCUIFavoritesEntryPicker::_pickEntryAtIndex(size_t index) {
    auto all = entries();
    // The index counts into the list just rebuilt; with three entries, 3 or more is ignored.
    if (index >= all.size()) return;
    if (auto d = delegate()) d->favoritesEntryPickerDidPickEntry(*this, all[index]);
}
