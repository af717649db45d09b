#pragma once

// The contact message of the "pbuf" encoding and the messages it nests, and
// the conversions between a contact message and a store contact.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/proto/WPFieldAccessors.h"
#include "platform/stores/contacts/PCContact.h"

class ZNTPBDate : public WPCodable {
    KQ_CLASS(ZNTPBDate, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBDate)

    // 1 ("GREGORIAN") while no calendar is set.
    int32_t calendar() const { return _calendar.has ? _calendar.value : 1; }
    void setCalendar(int32_t v) { _calendar.set(v); }
    bool hasCalendar() const { return _calendar.has; }
    void setHasCalendar(bool v) { _calendar.has = v; }
    WP_SCALAR_FIELD(bool, isLeapMonth, IsLeapMonth)
    WP_SCALAR_FIELD(int32_t, era, Era)
    WP_SCALAR_FIELD(int32_t, year, Year)
    WP_SCALAR_FIELD(int32_t, month, Month)
    WP_SCALAR_FIELD(int32_t, day, Day)

    // "GREGORIAN" … "ISLAMICUMMALQURA", or "(unknown: %i)".
    static std::string calendarAsString(int32_t value);
    // 1 for a name outside the table (names compare exactly).
    static int32_t StringAsCalendar(const std::string& name);

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBDate() = default;

private:
    WPOptional<int32_t> _calendar;
};

class ZNTPBAlert : public WPCodable {
    KQ_CLASS(ZNTPBAlert, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBAlert)

    WP_STRING_FIELD(sound, Sound)
    WP_STRING_FIELD(vibration, Vibration)
    WP_SCALAR_FIELD(bool, ignoreMute, IgnoreMute)

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBAlert() = default;
};

class ZNTPBPostalAddress : public WPCodable {
    KQ_CLASS(ZNTPBPostalAddress, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBPostalAddress)

    WP_STRING_FIELD(label, Label)
    WP_STRING_FIELD(street, Street)
    WP_STRING_FIELD(city, City)
    WP_STRING_FIELD(state, State)
    WP_STRING_FIELD(postalCode, PostalCode)
    WP_STRING_FIELD(country, Country)
    WP_STRING_FIELD(iSOCountryCode, ISOCountryCode)
    WP_STRING_FIELD(subLocality, SubLocality)
    WP_STRING_FIELD(subAdministrativeArea, SubAdministrativeArea)

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBPostalAddress() = default;
};

class ZNTPBLabeledString : public WPCodable {
    KQ_CLASS(ZNTPBLabeledString, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBLabeledString)

    WP_STRING_FIELD(label, Label)
    WP_STRING_FIELD(value, Value)

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBLabeledString() = default;
};

using ZNTPBLabeledStringRef = std::shared_ptr<ZNTPBLabeledString>;
using ZNTPBPostalAddressRef = std::shared_ptr<ZNTPBPostalAddress>;

class ZNTPBContact : public WPCodable {
    KQ_CLASS(ZNTPBContact, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBContact)

    WP_STRING_FIELD(identifier, Identifier)
    WP_STRING_FIELD(namePrefix, NamePrefix)
    WP_STRING_FIELD(givenName, GivenName)
    WP_STRING_FIELD(middleName, MiddleName)
    WP_STRING_FIELD(familyName, FamilyName)
    WP_STRING_FIELD(previousFamilyName, PreviousFamilyName)
    WP_STRING_FIELD(nameSuffix, NameSuffix)
    WP_STRING_FIELD(nickname, Nickname)
    WP_STRING_FIELD(organizationName, OrganizationName)
    WP_STRING_FIELD(departmentName, DepartmentName)
    WP_STRING_FIELD(jobTitle, JobTitle)
    WP_STRING_FIELD(note, Note)
    WP_MESSAGE_FIELD(ZNTPBDate, birthday, Birthday)
    WP_MESSAGE_FIELD(ZNTPBDate, nonGregorianBirthday, NonGregorianBirthday)
    WP_STRING_FIELD(phoneticOrganizationName, PhoneticOrganizationName)
    WP_STRING_FIELD(phoneticFamilyName, PhoneticFamilyName)
    WP_STRING_FIELD(phoneticGivenName, PhoneticGivenName)
    WP_STRING_FIELD(phoneticMiddleName, PhoneticMiddleName)
    WP_STRING_FIELD(pronunciationGivenName, PronunciationGivenName)
    WP_STRING_FIELD(pronunciationFamilyName, PronunciationFamilyName)
    WP_STRING_FIELD(phonemeData, PhonemeData)
    WP_MESSAGE_FIELD(ZNTPBAlert, callAlert, CallAlert)
    WP_MESSAGE_FIELD(ZNTPBAlert, textAlert, TextAlert)
    WP_LIST_FIELD(ZNTPBLabeledStringRef, phoneNumbers, PhoneNumbers, phoneNumbers, PhoneNumbers)
    WP_LIST_MESSAGE_TYPE(ZNTPBLabeledString, phoneNumbers)
    WP_LIST_FIELD(ZNTPBLabeledStringRef, urls, Urls, urls, Urls)
    WP_LIST_MESSAGE_TYPE(ZNTPBLabeledString, urls)
    WP_LIST_FIELD(ZNTPBLabeledStringRef, emails, Emails, emails, Emails)
    WP_LIST_MESSAGE_TYPE(ZNTPBLabeledString, emails)
    WP_LIST_FIELD(ZNTPBPostalAddressRef, addresses, Addresses, addresses, Addresses)
    WP_LIST_MESSAGE_TYPE(ZNTPBPostalAddress, addresses)
    WP_STRING_FIELD(preferredChannel, PreferredChannel)

    // The contact must have been fetched with the keys these read.
    static std::shared_ptr<ZNTPBContact> toPBContact(const PCContact& contact);
    PCMutableContactRef toContact() const;

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBContact() = default;
};

// The readers of the messages, for enclosing readers and callers.
bool ZNTPBContactReadFrom(ZNTPBContact& message, WPDataReader& reader);
bool ZNTPBDateReadFrom(ZNTPBDate& message, WPDataReader& reader);
bool ZNTPBPostalAddressReadFrom(ZNTPBPostalAddress& message, WPDataReader& reader);
bool ZNTPBLabeledStringReadFrom(ZNTPBLabeledString& message, WPDataReader& reader);
bool ZNTPBAlertReadFrom(ZNTPBAlert& message, WPDataReader& reader);
