#pragma once

// Names of contacts and the address book's own settings.
//
// PCContactFormatter styles: 0 full name (given, middle, family, in the
// person-name display order), -1 none. The fallback style is used when the
// style gives nothing: with -1 as fallback an unnamed contact shows its
// organisation, else its first phone number, else its first e-mail address.
// Properties that were not fetched count as empty.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/contacts/PCContact.h"

class PCContactFormatter : public KQObject {
    KQ_CLASS(PCContactFormatter, KQObject)

public:
    static std::shared_ptr<PCContactFormatter> init();
    int64_t style() const { return style_; }
    void setStyle(int64_t style) { style_ = style; }
    int64_t fallbackStyle() const { return fallbackStyle_; }
    void setFallbackStyle(int64_t style) { fallbackStyle_ = style; }
    // The keys a contact must be fetched with for `style` to name it.
    static std::vector<std::string> descriptorForRequiredKeysForStyle(int64_t style);
    // Nil when neither style gives a text.
    std::optional<std::string> stringFromContact(const PCContact& contact) const;

protected:
    PCContactFormatter() = default;

private:
    int64_t style_ = 0;
    int64_t fallbackStyle_ = 0;
};

// The address book's sort ordering: the phone's own "contactsSortOrder" of
// "com.orvane.PeoplePicker" (0 first name first, otherwise last name first); 0 when unset.
uint32_t KDPersonGetSortOrdering();
inline constexpr const char KDPeoplePickerDomain[] = "com.orvane.PeoplePicker";
inline constexpr const char KDContactsSortOrderKey[] = "contactsSortOrder";
