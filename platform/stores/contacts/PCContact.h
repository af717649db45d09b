/*
 * Defines the in-memory form of a contact and of the values inside it. One macro list of text
 * properties is expanded into key constants, getters, fields and setters, while properties of
 * other types are spelled out by hand beside it. PCContact is shared as a pointer to const and
 * carries the set of keys that may be read; PCMutableContact adds setters over the same protected
 * fields. The store builds full records from dictionaries, joins linked ones through a mutable
 * copy, and hands out copies cut down to the requested keys, with the raw records attached through
 * setLinkedContacts.
 */
#pragma once

// Records of the contact store: contacts with their single and labelled
// multi-value properties, and the value types they hold.
//
// A contact read from the store carries only the keys its fetch asked for;
// reading any other property raises PCPropertyNotFetchedException, so a
// caller that forgets a key fails loudly instead of reading a stale value.
// A contact made in memory (PCMutableContact::init…) has every key.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char PCPropertyNotFetchedException[] = "PCPropertyNotFetchedException";

// Property keys (the names of the fetch keys).
#define PC_CONTACT_STRING_PROPERTIES(X)                                           \
    X(namePrefix, NamePrefix, "namePrefix")                                       \
    X(givenName, GivenName, "givenName")                                          \
    X(middleName, MiddleName, "middleName")                                       \
    X(familyName, FamilyName, "familyName")                                       \
    X(previousFamilyName, PreviousFamilyName, "previousFamilyName")               \
    X(nameSuffix, NameSuffix, "nameSuffix")                                       \
    X(nickname, Nickname, "nickname")                                             \
    X(organizationName, OrganizationName, "organizationName")                     \
    X(departmentName, DepartmentName, "departmentName")                           \
    X(jobTitle, JobTitle, "jobTitle")                                             \
    X(note, Note, "note")                                                         \
    X(phoneticOrganizationName, PhoneticOrganizationName, "phoneticOrganizationName") \
    X(phoneticFamilyName, PhoneticFamilyName, "phoneticFamilyName")               \
    X(phoneticGivenName, PhoneticGivenName, "phoneticGivenName")                  \
    X(phoneticMiddleName, PhoneticMiddleName, "phoneticMiddleName")               \
    X(pronunciationFamilyName, PronunciationFamilyName, "pronunciationFamilyName") \
    X(pronunciationGivenName, PronunciationGivenName, "pronunciationGivenName")   \
    X(phonemeData, PhonemeData, "phonemeData")                                    \
    X(preferredPersonaIdentifier, PreferredPersonaIdentifier, "preferredPersonaIdentifier") \
    X(preferredLikenessSource, PreferredLikenessSource, "preferredLikenessSource") \
    X(preferredChannel, PreferredChannel, "preferredChannel")

// Pastes the capitalised column into the constant's name: the givenName row becomes
// PCContactGivenNameKey with the text "givenName". The same list is expanded below for getters,
// fields and setters, so a new row adds the property in four places, and the three columns of a
// row must name the same property.
#define PC_DECLARE_KEY(name, Name, key) inline constexpr const char PCContact##Name##Key[] = key;
PC_CONTACT_STRING_PROPERTIES(PC_DECLARE_KEY)
#undef PC_DECLARE_KEY
inline constexpr const char PCContactIdentifierKey[] = "identifier";
// Keys from here on belong to properties outside the macro list. A new one also needs its getter,
// field and setter written by hand further down.
inline constexpr const char PCContactLegacyIdentifierKey[] = "legacyIdentifier";
inline constexpr const char PCContactModificationDateKey[] = "modificationDate";
inline constexpr const char PCContactTypeKey[] = "contactType";
inline constexpr const char PCContactBirthdayKey[] = "birthday";
inline constexpr const char PCContactNonGregorianBirthdayKey[] = "nonGregorianBirthday";
inline constexpr const char PCContactCallAlertKey[] = "callAlert";
inline constexpr const char PCContactTextAlertKey[] = "textAlert";
inline constexpr const char PCContactImageDataKey[] = "imageData";
inline constexpr const char PCContactThumbnailImageDataKey[] = "thumbnailImageData";
inline constexpr const char PCContactPhoneNumbersKey[] = "phoneNumbers";
inline constexpr const char PCContactEmailAddressesKey[] = "emailAddresses";
inline constexpr const char PCContactPostalAddressesKey[] = "postalAddresses";
inline constexpr const char PCContactUrlAddressesKey[] = "urlAddresses";
inline constexpr const char PCContactRelationsKey[] = "contactRelations";
inline constexpr const char PCContactSocialProfilesKey[] = "socialProfiles";
inline constexpr const char PCContactInstantMessageAddressesKey[] = "instantMessageAddresses";
inline constexpr const char PCContactDatesKey[] = "dates";
inline constexpr const char PCContactLinkIdentifierKey[] = "linkIdentifier";
inline constexpr const char PCContactIsPreferredForImageKey[] = "isPreferredForImage";
inline constexpr const char PCContactIsPreferredForNameKey[] = "isPreferredForName";

// Every key a contact has; a contact made in memory holds all of them.
const std::set<std::string>& PCContactAllKeys();

enum class PCContactType : int8_t { Person = 0, Organization = 1 };

// Calendar identifiers of non-Gregorian dates.
inline constexpr const char PCCalendarGregorian[] = "gregorian";
inline constexpr const char PCCalendarHebrew[] = "hebrew";
inline constexpr const char PCCalendarChinese[] = "chinese";
inline constexpr const char PCCalendarIslamic[] = "islamic";

// A date whose parts may each be undefined, with an optional calendar.
struct PCDateComponents {
    // Unset differs from zero: a birthday without a known year keeps month 4 and day 9 and leaves
    // the year unset, which is not the same as year 0.
    std::optional<int64_t> era{};
    std::optional<int64_t> year{};
    std::optional<int64_t> month{};
    std::optional<int64_t> day{};
    bool isLeapMonth = false;
    std::optional<std::string> calendar{};  // calendar identifier
    // Compares part by part, calendar included, so a date with no calendar and the same date
    // marked "gregorian" are unequal.
    bool operator==(const PCDateComponents&) const = default;
};

struct PCPhoneNumber {
    std::string stringValue;
    // Exact text comparison: "555 0100" and "5550100" are different values here. The store's
    // lookup by number uses PCPhoneNumberIsLike instead.
    bool operator==(const PCPhoneNumber&) const = default;
};

// The eight parts of a postal address; the platform's key names are the
// canned strings of the fast archive ("street", "city", …).
struct PCPostalAddress {
    // An unset part and an empty string are distinct and compare unequal, so turning blanks into
    // "" makes an unchanged address look edited.
    std::optional<std::string> street{}, city{}, state{}, postalCode{}, country{}, isoCountryCode{}, subLocality{},
        subAdministrativeArea{};
    bool operator==(const PCPostalAddress&) const = default;
};

// The store's lookup by social profile compares username, and service when the predicate sets one;
// urlString and userIdentifier take no part in it.
struct PCSocialProfile {
    std::optional<std::string> urlString{}, username{}, userIdentifier{}, service{};
    bool operator==(const PCSocialProfile&) const = default;
};

struct PCInstantMessageAddress {
    std::string username;
    std::string service;
    bool operator==(const PCInstantMessageAddress&) const = default;
};

struct PCContactRelation {
    std::string name;
    bool operator==(const PCContactRelation&) const = default;
};

struct PCActivityAlert {
    std::optional<std::string> sound;
    std::optional<std::string> vibration;
    bool ignoreMute = false;
    bool operator==(const PCActivityAlert&) const = default;
};

// A value with a label and an identifier of its own.
template <class V>
struct PCLabeledValue {
    // Tells entries apart when label and value are the same, for example two "home" entries with
    // one number.
    std::string identifier;
    std::optional<std::string> label;
    V value;
    // Found in the user's mail and messages rather than entered.
    bool isSuggested = false;

    // A fresh identifier each time.
    static PCLabeledValue labeledValueWithLabelValue(std::optional<std::string> label, V value);
    // Equal label and value; the identifiers may differ.
    bool sameLabelAndValue(const PCLabeledValue& other) const { return label == other.label && value == other.value; }
    // Also compares identifier and isSuggested. Two values made by labeledValueWithLabelValue from
    // the same label and value are unequal here, yet sameLabelAndValue returns true for them.
    bool operator==(const PCLabeledValue&) const = default;
};
std::string PCNewLabeledValueIdentifier();
// The text shown for a label of the property named `propertyName`: this
// store keeps labels as the words shown, so the label itself; empty for none.
std::string PCLabeledValueLocalizedDisplayStringForLabelPropertyName(const std::optional<std::string>& label,
                                                                     const std::string& propertyName);
template <class V>
PCLabeledValue<V> PCLabeledValue<V>::labeledValueWithLabelValue(std::optional<std::string> label, V value) {
    // Fills the struct by position: identifier, label, value. isSuggested keeps its default of
    // false. A new field placed before `value` would shift what these arguments set.
    return {PCNewLabeledValueIdentifier(), std::move(label), std::move(value)};
}

class PCContact;
using PCContactRef = std::shared_ptr<const PCContact>;

// The constructors are protected, so objects come from the static functions. Getters return
// references, so hold the PCContactRef for as long as the result is in use.
class PCContact : public KQObject {
    KQ_CLASS(PCContact, KQObject)

public:
    // Returns the field without asking keys_, so reading it does not depend on which keys were
    // fetched.
    const std::string& identifier() const { return identifier_; }
    int64_t legacyIdentifier() const;
    const std::optional<KQDate>& modificationDate() const;
    PCContactType contactType() const;

#define PC_GETTER(name, Name, key) const std::optional<std::string>& name() const;
    PC_CONTACT_STRING_PROPERTIES(PC_GETTER)
#undef PC_GETTER

    const std::optional<PCDateComponents>& birthday() const;
    const std::optional<PCDateComponents>& nonGregorianBirthday() const;
    const std::optional<PCActivityAlert>& callAlert() const;
    const std::optional<PCActivityAlert>& textAlert() const;
    const std::optional<KQData>& imageData() const;
    const std::optional<KQData>& thumbnailImageData() const;
    const std::vector<PCLabeledValue<PCPhoneNumber>>& phoneNumbers() const;
    const std::vector<PCLabeledValue<std::string>>& emailAddresses() const;
    const std::vector<PCLabeledValue<PCPostalAddress>>& postalAddresses() const;
    const std::vector<PCLabeledValue<std::string>>& urlAddresses() const;
    const std::vector<PCLabeledValue<PCContactRelation>>& contactRelations() const;
    const std::vector<PCLabeledValue<PCSocialProfile>>& socialProfiles() const;
    const std::vector<PCLabeledValue<PCInstantMessageAddress>>& instantMessageAddresses() const;
    const std::vector<PCLabeledValue<PCDateComponents>>& dates() const;

    // Unification: a unified contact lists the raw records it joins, in
    // store order; a raw record says whether it gives the image or the name.
    const std::optional<std::string>& linkIdentifier() const;
    const std::vector<PCContactRef>& linkedContacts() const { return linkedContacts_; }
    bool isPreferredForImage() const;
    bool isPreferredForName() const;
    // Looks at the list, not at linkIdentifier. A linked record fetched without unification
    // answers false, while a link group with a single visible record answers true.
    bool isUnified() const { return !linkedContacts_.empty(); }
    // A contact suggested from the user's mail and messages, not in the contacts.
    bool isSuggested() const { return isSuggested_; }

    // Says whether reading is allowed, not whether there is a value: a nickname that was fetched
    // but is unset is available and returns an empty optional.
    bool isKeyAvailable(const std::string& key) const { return keys_.count(key) > 0; }
    bool areKeysAvailable(const std::vector<std::string>& keys) const {
        // Stops at the first absent key; an empty list returns true.
        for (const auto& key : keys)
            if (!isKeyAvailable(key)) return false;
        return true;
    }
    const std::set<std::string>& availableKeys() const { return keys_; }
    std::string description() const override;

    // Store side: the record with only `keys` readable.
    std::shared_ptr<PCContact> copyWithKeys(const std::set<std::string>& keys) const;
    // Lets a caller change a contact without touching the original. The store relies on this when
    // it gives a joined contact its link as identifier, since the records it starts from are
    // shared between store objects.
    std::shared_ptr<class PCMutableContact> mutableCopy() const;
    // Every property as a property-list dictionary, and back (the store's file form).
    KQDictionary dictionaryRepresentation() const;
    static std::shared_ptr<PCContact> contactWithDictionaryRepresentation(const KQDictionary& dictionary);
    // Not const, so it cannot be called through a PCContactRef. The store calls it on its fresh
    // copy before passing that copy on as const.
    void setLinkedContacts(std::vector<PCContactRef> linked) { linkedContacts_ = std::move(linked); }

protected:
    PCContact() = default;
    void require(const char* key) const;

    std::string identifier_;
    // Needed because the fields alone cannot tell "not fetched" from "empty": a legacyIdentifier_
    // of 0 or an empty phoneNumbers_ could mean either.
    std::set<std::string> keys_;
    int64_t legacyIdentifier_ = 0;
    std::optional<KQDate> modificationDate_;
    PCContactType contactType_ = PCContactType::Person;
#define PC_FIELD(name, Name, key) std::optional<std::string> name##_;
    PC_CONTACT_STRING_PROPERTIES(PC_FIELD)
#undef PC_FIELD
    std::optional<PCDateComponents> birthday_;
    std::optional<PCDateComponents> nonGregorianBirthday_;
    std::optional<PCActivityAlert> callAlert_;
    std::optional<PCActivityAlert> textAlert_;
    std::optional<KQData> imageData_;
    std::optional<KQData> thumbnailImageData_;
    std::vector<PCLabeledValue<PCPhoneNumber>> phoneNumbers_;
    std::vector<PCLabeledValue<std::string>> emailAddresses_;
    std::vector<PCLabeledValue<PCPostalAddress>> postalAddresses_;
    std::vector<PCLabeledValue<std::string>> urlAddresses_;
    std::vector<PCLabeledValue<PCContactRelation>> contactRelations_;
    std::vector<PCLabeledValue<PCSocialProfile>> socialProfiles_;
    std::vector<PCLabeledValue<PCInstantMessageAddress>> instantMessageAddresses_;
    std::vector<PCLabeledValue<PCDateComponents>> dates_;
    // Written to the store's link column on save. A unifying fetch joins records with equal
    // values; a record without one stands on its own.
    std::optional<std::string> linkIdentifier_;
    bool isPreferredForImage_ = false;
    // Picks the record that is copied to make the unified contact. With none flagged it is the
    // first in store order, with several flagged the last.
    bool isPreferredForName_ = false;
    bool isSuggested_ = false;
    // Shares ownership of the raw records, so they live at least as long as the unified contact.
    // The store limits them to the same keys as that contact.
    std::vector<PCContactRef> linkedContacts_;
};

// Setters assign their field and nothing else: they neither add to keys_ nor touch
// modificationDate_. An object of this class can be passed as a PCContactRef, and later changes
// then show through that reference.
class PCMutableContact : public PCContact {
    KQ_CLASS(PCMutableContact, PCContact)

public:
    // A fresh identifier, every key available.
    static std::shared_ptr<PCMutableContact> init();
    // The identifier is the store's unique key: saving a contact under one already in the file
    // replaces that record instead of adding a second.
    static std::shared_ptr<PCMutableContact> initWithIdentifier(std::string identifier);

    // After a save, a changed identifier makes the next save write a new row; the old row remains
    // until it is deleted under its own identifier.
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    void setLegacyIdentifier(int64_t v) { legacyIdentifier_ = v; }
    void setIsSuggested(bool v) { isSuggested_ = v; }
    void setModificationDate(std::optional<KQDate> v) { modificationDate_ = v; }
    void setContactType(PCContactType v) { contactType_ = v; }
#define PC_SETTER(name, Name, key) \
    void set##Name(std::optional<std::string> v) { name##_ = std::move(v); }
    PC_CONTACT_STRING_PROPERTIES(PC_SETTER)
#undef PC_SETTER
    void setBirthday(std::optional<PCDateComponents> v) { birthday_ = std::move(v); }
    void setNonGregorianBirthday(std::optional<PCDateComponents> v) { nonGregorianBirthday_ = std::move(v); }
    void setCallAlert(std::optional<PCActivityAlert> v) { callAlert_ = std::move(v); }
    void setTextAlert(std::optional<PCActivityAlert> v) { textAlert_ = std::move(v); }
    void setImageData(std::optional<KQData> v) { imageData_ = std::move(v); }
    void setThumbnailImageData(std::optional<KQData> v) { thumbnailImageData_ = std::move(v); }
    // This and the other list setters replace the whole list. To edit one entry, change a copy of
    // the list and set it back, keeping the entry's identifier.
    void setPhoneNumbers(std::vector<PCLabeledValue<PCPhoneNumber>> v) { phoneNumbers_ = std::move(v); }
    void setEmailAddresses(std::vector<PCLabeledValue<std::string>> v) { emailAddresses_ = std::move(v); }
    void setPostalAddresses(std::vector<PCLabeledValue<PCPostalAddress>> v) { postalAddresses_ = std::move(v); }
    void setUrlAddresses(std::vector<PCLabeledValue<std::string>> v) { urlAddresses_ = std::move(v); }
    void setContactRelations(std::vector<PCLabeledValue<PCContactRelation>> v) { contactRelations_ = std::move(v); }
    void setSocialProfiles(std::vector<PCLabeledValue<PCSocialProfile>> v) { socialProfiles_ = std::move(v); }
    void setInstantMessageAddresses(std::vector<PCLabeledValue<PCInstantMessageAddress>> v) {
        instantMessageAddresses_ = std::move(v);
    }
    void setDates(std::vector<PCLabeledValue<PCDateComponents>> v) { dates_ = std::move(v); }
    // An unset or empty value is saved as a null link, which takes the record out of its group.
    void setLinkIdentifier(std::optional<std::string> v) { linkIdentifier_ = std::move(v); }
    void setIsPreferredForImage(bool v) { isPreferredForImage_ = v; }
    void setIsPreferredForName(bool v) { isPreferredForName_ = v; }

protected:
    PCMutableContact() = default;
    // Lets PCContact, whose mutableCopy returns this type, reach the protected constructor.
    friend class PCContact;
};
using PCMutableContactRef = std::shared_ptr<PCMutableContact>;
