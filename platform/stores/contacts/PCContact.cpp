/*
 * Implements the contact value: guarded property access, copying, and conversion to and from a
 * property-list dictionary. A contact carries the set of keys it was fetched with, and the getters
 * here call require() before they return a field, so reading an unfetched property throws instead
 * of looking empty. Copying with keys narrows that set, while a new mutable contact starts with
 * all of them. The dictionary form works on the fields directly, past that check, and uses small
 * helpers for dates, alerts and labelled lists. The text properties come from one macro list,
 * expanded for the key set, the getters and both directions of the conversion.
 */
#include "platform/stores/contacts/PCContact.h"

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQUUID.h"

KQ_REGISTER_CLASS(PCContact)
KQ_REGISTER_CLASS(PCMutableContact)

const std::set<std::string>& PCContactAllKeys() {
    // Built once, on first use; the language makes that initialisation thread-safe.
    static const std::set<std::string> keys = [] {
        std::set<std::string> k{PCContactIdentifierKey,
                                PCContactLegacyIdentifierKey,
                                PCContactModificationDateKey,
                                PCContactTypeKey,
                                PCContactBirthdayKey,
                                PCContactNonGregorianBirthdayKey,
                                PCContactCallAlertKey,
                                PCContactTextAlertKey,
                                PCContactImageDataKey,
                                PCContactThumbnailImageDataKey,
                                PCContactPhoneNumbersKey,
                                PCContactEmailAddressesKey,
                                PCContactPostalAddressesKey,
                                PCContactUrlAddressesKey,
                                PCContactRelationsKey,
                                PCContactSocialProfilesKey,
                                PCContactInstantMessageAddressesKey,
                                PCContactDatesKey,
                                PCContactLinkIdentifierKey,
                                PCContactIsPreferredForImageKey,
                                PCContactIsPreferredForNameKey};
// Adds the key of each text property, so a property added to the macro list gets its key, getter
// and dictionary entry together. Other properties must be added by hand in each of those places.
#define PC_KEY(name, Name, key) k.insert(key);
        PC_CONTACT_STRING_PROPERTIES(PC_KEY)
#undef PC_KEY
        return k;
    }();
    return keys;
}

std::string PCLabeledValueLocalizedDisplayStringForLabelPropertyName(const std::optional<std::string>& label,
                                                                     const std::string&) {
    // The label comes back unchanged, and a missing one as empty text; the property name plays no
    // part.
    return label.value_or("");
}

std::string PCNewLabeledValueIdentifier() { return KQUUID::random().UUIDString(); }

// Throws for a key outside the fetched set, which lets callers tell "not fetched" from "fetched
// but empty".
void PCContact::require(const char* key) const {
    if (!keys_.count(key))
        throw KQException(PCPropertyNotFetchedException,
                          KQFormat("A property was not requested when the contact was fetched: %s", key));
}

// The check comes before the read, as in the other getters here; a getter without it would hand
// out a default value as if it had been fetched.
int64_t PCContact::legacyIdentifier() const {
    require(PCContactLegacyIdentifierKey);
    return legacyIdentifier_;
}
const std::optional<KQDate>& PCContact::modificationDate() const {
    require(PCContactModificationDateKey);
    return modificationDate_;
}
PCContactType PCContact::contactType() const {
    require(PCContactTypeKey);
    return contactType_;
}
// Makes one checked getter per text property; name##_ joins the property name and an underscore to
// reach the field behind it.
#define PC_GETTER(name, Name, key)                                 \
    const std::optional<std::string>& PCContact::name() const {    \
        require(key);                                              \
        return name##_;                                            \
    }
PC_CONTACT_STRING_PROPERTIES(PC_GETTER)
#undef PC_GETTER

#define PC_CHECKED(type, name, key)      \
    const type& PCContact::name() const { \
        require(key);                     \
        return name##_;                   \
    }
PC_CHECKED(std::optional<PCDateComponents>, birthday, PCContactBirthdayKey)
PC_CHECKED(std::optional<PCDateComponents>, nonGregorianBirthday, PCContactNonGregorianBirthdayKey)
PC_CHECKED(std::optional<PCActivityAlert>, callAlert, PCContactCallAlertKey)
PC_CHECKED(std::optional<PCActivityAlert>, textAlert, PCContactTextAlertKey)
PC_CHECKED(std::optional<KQData>, imageData, PCContactImageDataKey)
PC_CHECKED(std::optional<KQData>, thumbnailImageData, PCContactThumbnailImageDataKey)
PC_CHECKED(std::vector<PCLabeledValue<PCPhoneNumber>>, phoneNumbers, PCContactPhoneNumbersKey)
PC_CHECKED(std::vector<PCLabeledValue<std::string>>, emailAddresses, PCContactEmailAddressesKey)
PC_CHECKED(std::vector<PCLabeledValue<PCPostalAddress>>, postalAddresses, PCContactPostalAddressesKey)
PC_CHECKED(std::vector<PCLabeledValue<std::string>>, urlAddresses, PCContactUrlAddressesKey)
PC_CHECKED(std::vector<PCLabeledValue<PCContactRelation>>, contactRelations, PCContactRelationsKey)
PC_CHECKED(std::vector<PCLabeledValue<PCSocialProfile>>, socialProfiles, PCContactSocialProfilesKey)
PC_CHECKED(std::vector<PCLabeledValue<PCInstantMessageAddress>>, instantMessageAddresses,
           PCContactInstantMessageAddressesKey)
PC_CHECKED(std::vector<PCLabeledValue<PCDateComponents>>, dates, PCContactDatesKey)
PC_CHECKED(std::optional<std::string>, linkIdentifier, PCContactLinkIdentifierKey)
#undef PC_CHECKED

bool PCContact::isPreferredForImage() const {
    require(PCContactIsPreferredForImageKey);
    return isPreferredForImage_;
}
bool PCContact::isPreferredForName() const {
    require(PCContactIsPreferredForNameKey);
    return isPreferredForName_;
}

std::string PCContact::description() const {
    // Reads the fields without require(), so a contact fetched with few keys can still be logged.
    return KQFormat("<%@: %p identifier=%@ linked=%zu>", className(), static_cast<const void*>(this), identifier_,
                    linkedContacts_.size());
}

// Copies all values and changes only which of them may be read: a value outside the new keys is
// still in the copy, but its getter throws. The keys replace the old set and are not intersected
// with it, so the source should have been filled for all of them.
std::shared_ptr<PCContact> PCContact::copyWithKeys(const std::set<std::string>& keys) const {
    auto copy = std::shared_ptr<PCContact>(new PCContact(*this));
    copy->keys_ = keys;
    // The identifier counts as fetched even when the caller did not ask for it.
    copy->keys_.insert(PCContactIdentifierKey);
    return copy;
}

std::shared_ptr<PCMutableContact> PCContact::mutableCopy() const {
    auto copy = std::shared_ptr<PCMutableContact>(new PCMutableContact());
    // Assigns the PCContact part into an object of the mutable class. The fetched keys come along,
    // so a mutable copy of a partly fetched contact still throws for the rest.
    static_cast<PCContact&>(*copy) = *this;
    return copy;
}

// A new contact gets a random UUID as its identifier.
std::shared_ptr<PCMutableContact> PCMutableContact::init() {
    return initWithIdentifier(KQUUID::random().UUIDString());
}

std::shared_ptr<PCMutableContact> PCMutableContact::initWithIdentifier(std::string identifier) {
    auto c = std::shared_ptr<PCMutableContact>(new PCMutableContact());
    c->identifier_ = std::move(identifier);
    // Nothing is waiting to be fetched for a new contact, so with all keys present the getters
    // return empty values and do not throw.
    c->keys_ = PCContactAllKeys();
    return c;
}

// ---- dictionary form -------------------------------------------------------

namespace {

// Writes no entry for a missing value. Missing and empty text therefore stay different: no entry
// reads back through text() as none, while "" is stored and reads back as "".
void setText(KQDictionary& d, const char* key, const std::optional<std::string>& v) {
    if (v) d.set(key, *v);
}
// A value of another type counts as missing, so a number where text belongs gives none.
std::optional<std::string> text(const KQDictionary& d, const char* key) {
    const KQValue v = d.get(key);
    return v.isString() ? std::optional<std::string>(v.stringValue()) : std::nullopt;
}
// Like text(), but for numbers: a missing or non-numeric entry gives none, not zero, which keeps
// an unset date part unset.
std::optional<int64_t> number(const KQDictionary& d, const char* key) {
    const KQValue v = d.get(key);
    return v.isNumber() ? std::optional<int64_t>(v.integerValue()) : std::nullopt;
}

// Each part is written only when set, so a birthday without a year survives: month 3 and day 14
// give entries for month, day and leap, and toDate leaves era and year unset.
KQDictionary fromDate(const PCDateComponents& c) {
    KQDictionary d;
    if (c.era) d.set("era", *c.era);
    if (c.year) d.set("year", *c.year);
    if (c.month) d.set("month", *c.month);
    if (c.day) d.set("day", *c.day);
    d.set("leap", c.isLeapMonth);
    setText(d, "calendar", c.calendar);
    return d;
}
// The values are matched to the struct's fields by position. The four numbers have the same type,
// so a changed order would compile and silently swap, say, month and day.
PCDateComponents toDate(const KQDictionary& d) {
    return {number(d, "era"), number(d, "year"), number(d, "month"), number(d, "day"), d.get("leap").boolValue(),
            text(d, "calendar")};
}

KQDictionary fromAlert(const PCActivityAlert& a) {
    KQDictionary d;
    setText(d, "sound", a.sound);
    setText(d, "vibration", a.vibration);
    d.set("ignoreMute", a.ignoreMute);
    return d;
}
// Sound and vibration are both optional text matched by position; keep the order of the struct's
// fields.
PCActivityAlert toAlert(const KQDictionary& d) {
    return {text(d, "sound"), text(d, "vibration"), d.get("ignoreMute").boolValue()};
}

// One value kind of a labelled list: to and from a property-list value.
KQValue encode(const PCPhoneNumber& v) { return v.stringValue; }
// The overloads are chosen by the list's element type. A new kind of labelled value needs both an
// encode and a decode, or fromList and toList will not compile for it.
KQValue encode(const std::string& v) { return v; }
KQValue encode(const PCContactRelation& v) { return v.name; }
KQValue encode(const PCDateComponents& v) { return fromDate(v); }
// Both parts are plain strings here, so both entries are written even when empty, unlike the
// optional parts of addresses and profiles.
KQValue encode(const PCInstantMessageAddress& v) { return KQDictionary{{"username", v.username}, {"service", v.service}}; }
// The entry names must match those read in the decode for PCPostalAddress; a part that is not set
// leaves no entry.
KQValue encode(const PCPostalAddress& v) {
    KQDictionary d;
    setText(d, "street", v.street);
    setText(d, "city", v.city);
    setText(d, "state", v.state);
    setText(d, "postalCode", v.postalCode);
    setText(d, "country", v.country);
    setText(d, "isoCountryCode", v.isoCountryCode);
    setText(d, "subLocality", v.subLocality);
    setText(d, "subAdministrativeArea", v.subAdministrativeArea);
    return d;
}
KQValue encode(const PCSocialProfile& v) {
    KQDictionary d;
    setText(d, "urlString", v.urlString);
    setText(d, "username", v.username);
    setText(d, "userIdentifier", v.userIdentifier);
    setText(d, "service", v.service);
    return d;
}

// Each decode fills a value that toList has just default-constructed, and undoes the encode for
// the same type.
void decode(const KQValue& v, PCPhoneNumber& out) { out.stringValue = v.stringValue(); }
void decode(const KQValue& v, std::string& out) { out = v.stringValue(); }
void decode(const KQValue& v, PCContactRelation& out) { out.name = v.stringValue(); }
void decode(const KQValue& v, PCDateComponents& out) { out = toDate(v.dictionaryValue()); }
void decode(const KQValue& v, PCInstantMessageAddress& out) {
    out.username = v.dictionaryValue().get("username").stringValue();
    out.service = v.dictionaryValue().get("service").stringValue();
}
// Eight optional texts are assigned by position, so their order must follow the struct's fields;
// the compiler cannot notice two that are swapped.
void decode(const KQValue& v, PCPostalAddress& out) {
    const KQDictionary& d = v.dictionaryValue();
    out = {text(d, "street"),  text(d, "city"),           text(d, "state"),       text(d, "postalCode"),
           text(d, "country"), text(d, "isoCountryCode"), text(d, "subLocality"), text(d, "subAdministrativeArea")};
}
// Positional like the postal address: the order here is that of the struct's fields.
void decode(const KQValue& v, PCSocialProfile& out) {
    const KQDictionary& d = v.dictionaryValue();
    out = {text(d, "urlString"), text(d, "username"), text(d, "userIdentifier"), text(d, "service")};
}

// Turns a labelled list into an array of dictionaries in the same order. An entry with label
// "work" and value "12345" becomes id, value "12345" and label "work"; without a label that entry
// is left out.
template <class V>
KQArray fromList(const std::vector<PCLabeledValue<V>>& list) {
    KQArray array;
    for (const auto& item : list) {
        KQDictionary d{{"id", item.identifier}, {"value", encode(item.value)}};
        setText(d, "label", item.label);
        // Written only when true; toList reads the entry through boolValue whether or not it is
        // there.
        if (item.isSuggested) d.set("suggested", true);
        array.add(d);
    }
    return array;
}
// Rebuilds the list in stored order. The element type appears only in the return type, so callers
// must name it, as in toList<PCPhoneNumber>.
template <class V>
std::vector<PCLabeledValue<V>> toList(const KQValue& value) {
    std::vector<PCLabeledValue<V>> list;
    for (const auto& entry : value.arrayValue()) {
        const KQDictionary& d = entry.dictionaryValue();
        PCLabeledValue<V> item;
        item.identifier = d.get("id").stringValue();
        item.label = text(d, "label");
        item.isSuggested = d.get("suggested").boolValue();
        // The type of item.value selects the decode overload.
        decode(d.get("value"), item.value);
        list.push_back(std::move(item));
    }
    return list;
}

}  // namespace

// Reads the fields and not the getters, so a contact with a narrowed key set is written with all
// the values it holds and does not throw. Neither the key set nor the linked contacts are written,
// so both are lost on a round trip.
KQDictionary PCContact::dictionaryRepresentation() const {
    // These entries are written for each contact, whatever their values. The type is stored as its
    // number, so renumbering PCContactType would change the meaning of stored contacts.
    KQDictionary d{{PCContactIdentifierKey, identifier_},
                   {PCContactLegacyIdentifierKey, legacyIdentifier_},
                   {PCContactTypeKey, int64_t(contactType_)},
                   {PCContactIsPreferredForImageKey, isPreferredForImage_},
                   {PCContactIsPreferredForNameKey, isPreferredForName_}};
    // Optional values are left out when unset, and the reader takes a missing entry as unset.
    if (modificationDate_) d.set(PCContactModificationDateKey, *modificationDate_);
    if (isSuggested_) d.set("isSuggested", true);
// Expands to one setText call per text property, under the same key that its getter checks.
#define PC_PUT(name, Name, key) setText(d, key, name##_);
    PC_CONTACT_STRING_PROPERTIES(PC_PUT)
#undef PC_PUT
    if (birthday_) d.set(PCContactBirthdayKey, fromDate(*birthday_));
    if (nonGregorianBirthday_) d.set(PCContactNonGregorianBirthdayKey, fromDate(*nonGregorianBirthday_));
    if (callAlert_) d.set(PCContactCallAlertKey, fromAlert(*callAlert_));
    if (textAlert_) d.set(PCContactTextAlertKey, fromAlert(*textAlert_));
    if (imageData_) d.set(PCContactImageDataKey, *imageData_);
    if (thumbnailImageData_) d.set(PCContactThumbnailImageDataKey, *thumbnailImageData_);
    // Lists are written even when empty, as an empty array, unlike the optional values above.
    d.set(PCContactPhoneNumbersKey, fromList(phoneNumbers_));
    d.set(PCContactEmailAddressesKey, fromList(emailAddresses_));
    d.set(PCContactPostalAddressesKey, fromList(postalAddresses_));
    d.set(PCContactUrlAddressesKey, fromList(urlAddresses_));
    d.set(PCContactRelationsKey, fromList(contactRelations_));
    d.set(PCContactSocialProfilesKey, fromList(socialProfiles_));
    d.set(PCContactInstantMessageAddressesKey, fromList(instantMessageAddresses_));
    d.set(PCContactDatesKey, fromList(dates_));
    setText(d, PCContactLinkIdentifierKey, linkIdentifier_);
    return d;
}

// Starts from a mutable contact, which has all keys, so the result counts as fully fetched even
// when the stored contact had been fetched in part. The entries must mirror
// dictionaryRepresentation; a property handled in only one of the two is lost.
std::shared_ptr<PCContact> PCContact::contactWithDictionaryRepresentation(const KQDictionary& d) {
    auto c = PCMutableContact::initWithIdentifier(d.get(PCContactIdentifierKey).stringValue());
    c->legacyIdentifier_ = d.get(PCContactLegacyIdentifierKey).integerValue();
    // The cast does not check that the stored number belongs to a known contact type.
    c->contactType_ = PCContactType(d.get(PCContactTypeKey).integerValue());
    c->isPreferredForImage_ = d.get(PCContactIsPreferredForImageKey).boolValue();
    c->isPreferredForName_ = d.get(PCContactIsPreferredForNameKey).boolValue();
    // The type is tested first, so an entry that is missing or not a date leaves the field unset.
    // The birthdays, alerts and image data below follow the same rule.
    if (d.get(PCContactModificationDateKey).isDate()) c->modificationDate_ = d.get(PCContactModificationDateKey).dateValue();
    c->isSuggested_ = d.get("isSuggested").boolValue();
// The counterpart of PC_PUT: a missing entry sets the field to none.
#define PC_GET(name, Name, key) c->name##_ = text(d, key);
    PC_CONTACT_STRING_PROPERTIES(PC_GET)
#undef PC_GET
    if (d.get(PCContactBirthdayKey).isDictionary()) c->birthday_ = toDate(d.get(PCContactBirthdayKey).dictionaryValue());
    if (d.get(PCContactNonGregorianBirthdayKey).isDictionary())
        c->nonGregorianBirthday_ = toDate(d.get(PCContactNonGregorianBirthdayKey).dictionaryValue());
    if (d.get(PCContactCallAlertKey).isDictionary()) c->callAlert_ = toAlert(d.get(PCContactCallAlertKey).dictionaryValue());
    if (d.get(PCContactTextAlertKey).isDictionary()) c->textAlert_ = toAlert(d.get(PCContactTextAlertKey).dictionaryValue());
    if (d.get(PCContactImageDataKey).isData()) c->imageData_ = d.get(PCContactImageDataKey).dataValue();
    if (d.get(PCContactThumbnailImageDataKey).isData())
        c->thumbnailImageData_ = d.get(PCContactThumbnailImageDataKey).dataValue();
    // The element type named here must fit the one that fromList wrote under the same key, since
    // it decides how each value is decoded.
    c->phoneNumbers_ = toList<PCPhoneNumber>(d.get(PCContactPhoneNumbersKey));
    c->emailAddresses_ = toList<std::string>(d.get(PCContactEmailAddressesKey));
    c->postalAddresses_ = toList<PCPostalAddress>(d.get(PCContactPostalAddressesKey));
    c->urlAddresses_ = toList<std::string>(d.get(PCContactUrlAddressesKey));
    c->contactRelations_ = toList<PCContactRelation>(d.get(PCContactRelationsKey));
    c->socialProfiles_ = toList<PCSocialProfile>(d.get(PCContactSocialProfilesKey));
    c->instantMessageAddresses_ = toList<PCInstantMessageAddress>(d.get(PCContactInstantMessageAddressesKey));
    c->dates_ = toList<PCDateComponents>(d.get(PCContactDatesKey));
    c->linkIdentifier_ = text(d, PCContactLinkIdentifierKey);
    // Returned as a PCContact pointer, though the object behind it is still a PCMutableContact.
    return c;
}
