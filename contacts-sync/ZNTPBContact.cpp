/*
 * Converts contacts between the store's form and the message form sent between phone and watch,
 * and maps calendar codes to names. Plain text fields go through one shared table of accessors, so
 * both directions cover the same set; birthdays, alerts and labeled lists are converted by hand in
 * each direction and must be kept in step. Date parts use -1 on the message side for "not set",
 * and the two part helpers translate that marker. Fields that are absent at the source are mostly
 * left untouched at the target.
 */
#include "contacts-sync/ZNTPBContact.h"

#include <array>

#include "contacts-sync/PCFastArchive.h"
#include "platform/core/KQFormat.h"

namespace {

// The index is the calendar code in the message, so HEBREW is 7 and the order must not change.
// Slot 0 is no calendar and holds a null pointer, which both lookups below have to step around.
constexpr std::array<const char*, 17> kCalendarNames = {
    nullptr,   "GREGORIAN",  "BUDDHIST", "CHINESE",  "COPTIC",          "ETHIOPICAMETEMIHRET",
    "ETHIOPICAMETEALEM", "HEBREW", "ISO8601",  "INDIAN", "ISLAMIC",  "ISLAMICCIVIL",
    "JAPANESE", "PERSIAN", "REPUBLICOFCHINA", "ISLAMICTABULAR", "ISLAMICUMMALQURA"};

}  // namespace

std::string ZNTPBDate::calendarAsString(int32_t value) {
    // The lower bound keeps the null slot from being made into a string; 0 and 17 both come out as
    // "(unknown: …)" with their number.
    if (value >= 1 && value < int32_t(kCalendarNames.size())) return kCalendarNames[size_t(value)];
    return KQFormat("(unknown: %i)", value);
}

int32_t ZNTPBDate::StringAsCalendar(const std::string& name) {
    // Starts at 1 because comparing a string with the null pointer in slot 0 is undefined. An
    // unmatched name falls back to 1, GREGORIAN, so the text for an unknown code does not convert
    // back to that code.
    for (size_t i = 1; i < kCalendarNames.size(); ++i)
        if (name == kCalendarNames[i]) return int32_t(i);
    return 1;
}

// ---- conversions -------------------------------------------------------------

namespace {

// The string fields both conversions carry, as (message, store) accessors.
struct StringField {
    // Pointers to members, so one loop can copy any of the fields. Reading the store goes through
    // PCContact and writing through PCMutableContact, as only the latter has the setters.
    const std::optional<std::string>& (ZNTPBContact::*get)() const;
    void (ZNTPBContact::*set)(std::optional<std::string>);
    const std::optional<std::string>& (PCContact::*storeGet)() const;
    void (PCMutableContact::*storeSet)(std::optional<std::string>);
};

// A new text field needs one row here and is then carried both ways. The array size must grow with
// the rows: a size above the number of rows would leave null member pointers that the loops would
// call.
const std::array<StringField, 19>& stringFields() {
    using M = ZNTPBContact;
    using S = PCContact;
    using W = PCMutableContact;
    static const std::array<StringField, 19> fields{{
        {&M::namePrefix, &M::setNamePrefix, &S::namePrefix, &W::setNamePrefix},
        {&M::givenName, &M::setGivenName, &S::givenName, &W::setGivenName},
        {&M::middleName, &M::setMiddleName, &S::middleName, &W::setMiddleName},
        {&M::familyName, &M::setFamilyName, &S::familyName, &W::setFamilyName},
        {&M::previousFamilyName, &M::setPreviousFamilyName, &S::previousFamilyName, &W::setPreviousFamilyName},
        {&M::nameSuffix, &M::setNameSuffix, &S::nameSuffix, &W::setNameSuffix},
        {&M::nickname, &M::setNickname, &S::nickname, &W::setNickname},
        {&M::organizationName, &M::setOrganizationName, &S::organizationName, &W::setOrganizationName},
        {&M::departmentName, &M::setDepartmentName, &S::departmentName, &W::setDepartmentName},
        {&M::jobTitle, &M::setJobTitle, &S::jobTitle, &W::setJobTitle},
        {&M::note, &M::setNote, &S::note, &W::setNote},
        {&M::phoneticOrganizationName, &M::setPhoneticOrganizationName, &S::phoneticOrganizationName,
         &W::setPhoneticOrganizationName},
        {&M::phoneticFamilyName, &M::setPhoneticFamilyName, &S::phoneticFamilyName, &W::setPhoneticFamilyName},
        {&M::phoneticGivenName, &M::setPhoneticGivenName, &S::phoneticGivenName, &W::setPhoneticGivenName},
        {&M::phoneticMiddleName, &M::setPhoneticMiddleName, &S::phoneticMiddleName, &W::setPhoneticMiddleName},
        {&M::pronunciationGivenName, &M::setPronunciationGivenName, &S::pronunciationGivenName,
         &W::setPronunciationGivenName},
        {&M::pronunciationFamilyName, &M::setPronunciationFamilyName, &S::pronunciationFamilyName,
         &W::setPronunciationFamilyName},
        {&M::phonemeData, &M::setPhonemeData, &S::phonemeData, &W::setPhonemeData},
        {&M::preferredChannel, &M::setPreferredChannel, &S::preferredChannel, &W::setPreferredChannel},
    }};
    return fields;
}

// Store to message: a birthday without a year goes out with year -1, and the overload below turns
// that back into no year. Values are narrowed to 32 bits.
int32_t part(const std::optional<int64_t>& v) { return v ? int32_t(*v) : -1; }
// A part is kept only when present and not the undefined marker -1.
std::optional<int64_t> part(bool has, int32_t value) {
    return has && value != -1 ? std::optional<int64_t>(value) : std::nullopt;
}

std::shared_ptr<ZNTPBAlert> alertMessage(const PCActivityAlert& a) {
    auto m = ZNTPBAlert::init();
    m->setSound(a.sound);
    m->setVibration(a.vibration);
    m->setIgnoreMute(a.ignoreMute);
    return m;
}
// Filled by position, so the order must match the members of PCActivityAlert: sound, vibration,
// ignoreMute.
PCActivityAlert storeAlert(const ZNTPBAlert& m) { return {m.sound(), m.vibration(), m.ignoreMute()}; }

ZNTPBLabeledStringRef labeledString(const std::optional<std::string>& label, const std::string& value) {
    auto m = ZNTPBLabeledString::init();
    m->setLabel(label);
    m->setValue(value);
    return m;
}

}  // namespace

// Builds a fresh message from a store contact. Text fields are tested for presence, not content,
// so an empty string that is set is still copied.
std::shared_ptr<ZNTPBContact> ZNTPBContact::toPBContact(const PCContact& c) {
    auto m = init();
    m->setIdentifier(c.identifier());
    for (const auto& f : stringFields())
        if (const auto& v = (c.*f.storeGet)()) ((*m).*f.set)(v);
    if (const auto& b = c.birthday()) {
        auto date = ZNTPBDate::init();
        // Code 1 is GREGORIAN in the name table. Only year, month and day are sent for this
        // birthday; the era and leap month travel with the other one.
        date->setCalendar(1);
        date->setYear(part(b->year));
        date->setMonth(part(b->month));
        date->setDay(part(b->day));
        m->setBirthday(date);
    }
    if (const auto& b = c.nonGregorianBirthday()) {
        auto date = ZNTPBDate::init();
        date->setCalendar(kq::detail::calendarCodeForIdentifier(b->calendar));
        // Needed besides the year in calendars such as the Japanese one, where year numbers start
        // again with each era.
        date->setEra(part(b->era));
        date->setYear(part(b->year));
        date->setMonth(part(b->month));
        date->setDay(part(b->day));
        date->setIsLeapMonth(b->isLeapMonth);
        m->setNonGregorianBirthday(date);
    }
    if (const auto& a = c.callAlert()) m->setCallAlert(alertMessage(*a));
    if (const auto& a = c.textAlert()) m->setTextAlert(alertMessage(*a));
    // Store order is kept in the lists. Only the number's string form is sent, and a missing label
    // stays missing.
    for (const auto& p : c.phoneNumbers()) m->addPhoneNumbers(labeledString(p.label, p.value.stringValue));
    for (const auto& u : c.urlAddresses()) m->addUrls(labeledString(u.label, u.value));
    for (const auto& e : c.emailAddresses()) m->addEmails(labeledString(e.label, e.value));
    for (const auto& a : c.postalAddresses()) {
        auto address = ZNTPBPostalAddress::init();
        address->setLabel(a.label);
        address->setStreet(a.value.street);
        address->setCity(a.value.city);
        address->setState(a.value.state);
        address->setPostalCode(a.value.postalCode);
        address->setCountry(a.value.country);
        address->setISOCountryCode(a.value.isoCountryCode);
        address->setSubLocality(a.value.subLocality);
        address->setSubAdministrativeArea(a.value.subAdministrativeArea);
        m->addAddresses(address);
    }
    return m;
}

// The reverse of toPBContact, giving a new mutable contact. Nothing is saved to a store here; that
// is left to the caller.
PCMutableContactRef ZNTPBContact::toContact() const {
    // A message without an identifier gives a contact whose identifier is the empty string.
    auto c = PCMutableContact::initWithIdentifier(identifier().value_or(""));
    for (const auto& f : stringFields())
        if (const auto& v = ((*this).*f.get)()) ((*c).*f.storeSet)(v);
    if (const auto& b = birthday()) {
        // Gregorian whatever the message's calendar says.
        PCDateComponents d;
        // A part has to pass two tests: a month that was never set and a month set to -1 both end
        // up absent, while a month of 7 is kept.
        d.year = part(b->hasYear(), b->year());
        d.month = part(b->hasMonth(), b->month());
        d.day = part(b->hasDay(), b->day());
        d.calendar = std::string(PCCalendarGregorian);
        c->setBirthday(d);
    }
    if (const auto& b = nonGregorianBirthday()) {
        PCDateComponents d;
        // The range matches the name table, 1 to 16. The check comes before the lookup, and the
        // other date parts are still filled in when it fails.
        const int32_t code = b->calendar();
        // A value outside the table gives a date without a calendar.
        if (code >= 1 && code <= 16) d.calendar = kq::detail::calendarIdentifierForCode(code);
        d.era = part(b->hasEra(), b->era());
        d.year = part(b->hasYear(), b->year());
        d.month = part(b->hasMonth(), b->month());
        d.day = part(b->hasDay(), b->day());
        d.isLeapMonth = b->isLeapMonth();
        c->setNonGregorianBirthday(d);
    }
    if (const auto& a = callAlert()) c->setCallAlert(storeAlert(*a));
    if (const auto& a = textAlert()) c->setTextAlert(storeAlert(*a));
    // The label stays optional, but a missing value becomes an empty string, because the store's
    // labeled values hold a plain one.
    auto labelled = [](const ZNTPBLabeledString& s) { return std::pair{s.label(), s.value().value_or("")}; };
    // The setter is called only for a list with entries, so an empty one leaves the new contact's
    // property as it was created. The same holds for the other three lists.
    if (phoneNumbersCount() > 0) {
        std::vector<PCLabeledValue<PCPhoneNumber>> list;
        for (const auto& p : phoneNumbers()) {
            auto [label, value] = labelled(*p);
            list.push_back(PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(label, {value}));
        }
        c->setPhoneNumbers(std::move(list));
    }
    // URLs and emails share this helper since both are plain labeled strings; phone numbers need
    // their own loop to wrap each value in a PCPhoneNumber.
    auto strings = [&](const std::vector<ZNTPBLabeledStringRef>& from) {
        std::vector<PCLabeledValue<std::string>> list;
        for (const auto& s : from) {
            auto [label, value] = labelled(*s);
            list.push_back(PCLabeledValue<std::string>::labeledValueWithLabelValue(label, value));
        }
        return list;
    };
    if (urlsCount() > 0) c->setUrlAddresses(strings(urls()));
    if (emailsCount() > 0) c->setEmailAddresses(strings(emails()));
    if (addressesCount() > 0) {
        std::vector<PCLabeledValue<PCPostalAddress>> list;
        // The address is filled by position, so its eight values must stay in the member order of
        // PCPostalAddress; swapping two of them could compile and silently exchange, say, city and
        // state.
        for (const auto& a : addresses())
            list.push_back(PCLabeledValue<PCPostalAddress>::labeledValueWithLabelValue(
                a->label(), PCPostalAddress{a->street(), a->city(), a->state(), a->postalCode(), a->country(),
                                            a->iSOCountryCode(), a->subLocality(), a->subAdministrativeArea()}));
        c->setPostalAddresses(std::move(list));
    }
    return c;
}
