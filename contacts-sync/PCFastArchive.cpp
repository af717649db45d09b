#include "contacts-sync/PCFastArchive.h"

#include <array>
#include <cstring>
#include <map>
#include <variant>

#include "platform/core/KQException.h"
#include "platform/core/KQString.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"

namespace kq::detail {
namespace {

constexpr int32_t kUndefinedWide = INT32_MIN;
constexpr int8_t kUndefinedNarrow = -128;

const std::array<const char*, kPCFSCannedCount>& cannedTable() {
    static const std::array<const char*, kPCFSCannedCount> table = {
        "_$!<Anniversary>!$_", "_$!<Assistant>!$_", "_$!<AssistantPhone>!$_", "_$!<Brother>!$_", "_$!<Callback>!$_",
        "_$!<Car>!$_", "_$!<Child>!$_", "_$!<CompanyMain>!$_", "_$!<EX-Anniversary>!$_", "_$!<EX-AssistantName>!$_",
        "_$!<EX-AssistantPhone>!$_", "_$!<EX-Birthday>!$_", "_$!<EX-Business>!$_", "_$!<EX-BusinessFax>!$_",
        "_$!<EX-BusinessHomePage>!$_", "_$!<EX-BusinessPhone2>!$_", "_$!<EX-BusinessPhone>!$_", "_$!<EX-Callback>!$_",
        "_$!<EX-CarPhone>!$_", "_$!<EX-CompanyMainPhone>!$_", "_$!<EX-EmailAddress1>!$_", "_$!<EX-EmailAddress2>!$_",
        "_$!<EX-EmailAddress3>!$_", "_$!<EX-Home>!$_", "_$!<EX-HomeFax>!$_", "_$!<EX-HomePhone2>!$_",
        "_$!<EX-HomePhone>!$_", "_$!<EX-ImAddress1>!$_", "_$!<EX-ImAddress2>!$_", "_$!<EX-ImAddress3>!$_",
        "_$!<EX-Isdn>!$_", "_$!<EX-Manager>!$_", "_$!<EX-Callwright>!$_", "_$!<EX-Other>!$_", "_$!<EX-OtherFax>!$_",
        "_$!<EX-OtherTelephone>!$_", "_$!<EX-Pager>!$_", "_$!<EX-PrimaryPhone>!$_", "_$!<EX-RadioPhone>!$_",
        "_$!<EX-SpouseName>!$_", "_$!<EX-Telex>!$_", "_$!<EX-TtyTddPhone>!$_", "_$!<Email>!$_", "_$!<Father>!$_",
        "_$!<Friend>!$_", "_$!<Home>!$_", "_$!<HomeFAX>!$_", "_$!<HomePage>!$_", "_$!<ISDN>!$_", "_$!<Main>!$_",
        "_$!<Manager>!$_", "_$!<Mobile>!$_", "_$!<Skymere>!$_", "_$!<Mother>!$_", "_$!<Note>!$_", "_$!<Other>!$_",
        "_$!<OtherFAX>!$_", "_$!<Pager>!$_", "_$!<Parent>!$_", "_$!<Partner>!$_", "_$!<Radio>!$_", "_$!<Sister>!$_",
        "_$!<SocialProfile>!$_", "_$!<Spouse>!$_", "_$!<TTY>!$_", "_$!<Telex>!$_", "_$!<Work>!$_", "_$!<WorkFAX>!$_",
        "_$!<Nimbrel>!$_", "_$!<Telvar>!$_", "birthday", "Nimbrel", "Telvar",
        // 74-83: postal and social-profile keys
        PCFSKeys::PostalStreet, PCFSKeys::PostalCity, PCFSKeys::PostalState, PCFSKeys::PostalCode,
        PCFSKeys::PostalCountry, PCFSKeys::PostalISOCountryCode, PCFSKeys::SocialURLString, PCFSKeys::SocialUsername,
        PCFSKeys::SocialUserIdentifier, PCFSKeys::SocialService,
        // 84-92: social-profile services; 93-101: instant-message services (neutral names of our own)
        "SocialService1", "SocialService2", "SocialService3", "SocialService4", "SocialService5", "SocialService6",
        "SocialService7", "SocialService8", "SocialService9", "MessagingService1", "MessagingService2",
        "MessagingService3", "MessagingService4", "MessagingService5", "MessagingService6", "MessagingService7",
        "MessagingService8", "MessagingService9",
        // 102-103: more postal keys
        PCFSKeys::PostalSubLocality, PCFSKeys::PostalSubAdministrativeArea};
    return table;
}

const std::map<std::string, uint8_t>& cannedCodes() {
    static const std::map<std::string, uint8_t> codes = [] {
        std::map<std::string, uint8_t> m;
        for (size_t i = 0; i < cannedTable().size(); ++i) m.emplace(cannedTable()[i], uint8_t(i + 1));
        return m;
    }();
    return codes;
}

constexpr std::array<const char*, 17> kCalendars = {
    nullptr,      "gregorian", "buddhist", "chinese",      "coptic",       "ethiopic",          "ethiopic-amete-alem",
    "hebrew",     "iso8601",   "indian",   "islamic",      "islamic-civil", "japanese",         "persian",
    "roc",        "islamic-tbla", "islamic-umalqura"};

}  // namespace

uint8_t cannedStringCode(const std::optional<std::string>& text) {
    if (!text) return kPCFSStringFollows;
    auto it = cannedCodes().find(*text);
    return it == cannedCodes().end() ? kPCFSStringFollows : it->second;
}

std::optional<std::string> cannedString(uint8_t code) {
    if (code < 1 || code > kPCFSCannedCount) return std::nullopt;
    return std::string(cannedTable()[code - 1]);
}

uint8_t calendarCodeForIdentifier(const std::optional<std::string>& identifier) {
    if (!identifier) return 0;
    for (size_t i = 1; i < kCalendars.size(); ++i)
        if (*identifier == kCalendars[i]) return uint8_t(i);
    return 0;
}

std::optional<std::string> calendarIdentifierForCode(int code) {
    if (code == 0) return std::nullopt;
    if (code < 0 || code >= int(kCalendars.size()))
        throw KQException(KQInvalidUnarchiveOperationException, "Invalid calendar code");
    return std::string(kCalendars[size_t(code)]);
}

}  // namespace kq::detail

using namespace kq::detail;

// ---- writing ---------------------------------------------------------------

namespace {

class Writer {
public:
    Writer() { out_.reserve(2048); }
    KQData take() { return std::move(out_); }

    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(uint8_t(v >> (8 * i)));
    }
    void string(const std::optional<std::string>& text) {
        if (!text) {
            u32(0xFFFFFFFFu);
            return;
        }
        u32(uint32_t(text->size()));
        out_.insert(out_.end(), text->begin(), text->end());
    }
    void taggedString(uint16_t tag, const std::optional<std::string>& text) {
        if (!text || text->empty()) return;
        u16(tag);
        string(text);
    }
    void canned(const std::optional<std::string>& text) {
        const uint8_t code = cannedStringCode(text);
        u8(code);
        if (code == kPCFSStringFollows) string(text);
    }
    void date(const PCDateComponents& c) {
        u8(c.isLeapMonth ? 1 : 0);
        u32(uint32_t(c.era ? int32_t(*c.era) : kUndefinedWide));
        u32(uint32_t(c.year ? int32_t(*c.year) : kUndefinedWide));
        u8(uint8_t(c.month ? int8_t(*c.month) : kUndefinedNarrow));
        u8(uint8_t(c.day ? int8_t(*c.day) : kUndefinedNarrow));
    }
    void pair(const char* key, const std::optional<std::string>& value) {
        if (!value) return;
        canned(std::string(key));
        string(value);
    }
    void alert(uint16_t tag, const std::optional<PCActivityAlert>& a) {
        if (!a) return;
        u16(tag);
        string(a->sound);
        string(a->vibration);
        u8(a->ignoreMute ? 1 : 0);
    }

private:
    KQData out_;
};

}  // namespace

KQData PCFSSerialize(const PCContact& c) {
    Writer w;
    w.u16(1);
    w.u16(1);
    w.taggedString(1, c.identifier());
    w.taggedString(2, c.namePrefix());
    w.taggedString(3, c.givenName());
    w.taggedString(4, c.middleName());
    w.taggedString(5, c.familyName());
    w.taggedString(6, c.previousFamilyName());
    w.taggedString(7, c.nameSuffix());
    w.taggedString(8, c.nickname());
    w.taggedString(9, c.organizationName());
    w.taggedString(10, c.departmentName());
    w.taggedString(11, c.jobTitle());
    w.taggedString(12, c.note());
    if (c.birthday()) {
        w.u16(15);
        w.date(*c.birthday());
    }
    if (const auto& b = c.nonGregorianBirthday()) {
        w.u16(26);
        w.u32(12);
        w.date(*b);
        w.u8(calendarCodeForIdentifier(b->calendar));
    }
    w.u16(17);
    w.u8(uint8_t(c.contactType()));
    w.taggedString(18, c.phoneticOrganizationName());
    w.taggedString(19, c.phoneticFamilyName());
    w.taggedString(20, c.phoneticGivenName());
    w.taggedString(21, c.phoneticMiddleName());
    w.taggedString(28, c.pronunciationGivenName());
    w.taggedString(27, c.pronunciationFamilyName());
    w.taggedString(29, c.phonemeData());
    w.taggedString(24, c.preferredPersonaIdentifier());
    w.taggedString(25, c.preferredLikenessSource());
    w.taggedString(30, c.preferredChannel());
    w.alert(22, c.callAlert());
    w.alert(23, c.textAlert());

    for (const auto& v : c.phoneNumbers()) {
        w.u16(0x8001);
        w.canned(v.label);
        w.string(v.value.stringValue);
    }
    for (const auto& v : c.emailAddresses()) {
        w.u16(0x8002);
        w.canned(v.label);
        w.string(v.value);
    }
    for (const auto& v : c.postalAddresses()) {
        w.u16(0x8003);
        w.canned(v.label);
        const PCPostalAddress& a = v.value;
        w.pair(PCFSKeys::PostalStreet, a.street);
        w.pair(PCFSKeys::PostalCity, a.city);
        w.pair(PCFSKeys::PostalState, a.state);
        w.pair(PCFSKeys::PostalCode, a.postalCode);
        w.pair(PCFSKeys::PostalCountry, a.country);
        w.pair(PCFSKeys::PostalISOCountryCode, a.isoCountryCode);
        w.pair(PCFSKeys::PostalSubLocality, a.subLocality);
        w.pair(PCFSKeys::PostalSubAdministrativeArea, a.subAdministrativeArea);
        w.u8(kPCFSEndMarker);
    }
    for (const auto& v : c.urlAddresses()) {
        w.u16(0x8004);
        w.canned(v.label);
        w.string(v.value);
    }
    for (const auto& v : c.contactRelations()) {
        w.u16(0x8005);
        w.canned(v.label);
        w.string(v.identifier);
        w.string(v.value.name);
    }
    for (const auto& v : c.socialProfiles()) {
        w.u16(0x8006);
        w.canned(v.label);
        w.pair(PCFSKeys::SocialURLString, v.value.urlString);
        w.pair(PCFSKeys::SocialUsername, v.value.username);
        w.pair(PCFSKeys::SocialUserIdentifier, v.value.userIdentifier);
        if (v.value.service) {
            w.canned(std::string(PCFSKeys::SocialService));
            w.canned(v.value.service);
        }
        w.u8(kPCFSEndMarker);
    }
    for (const auto& v : c.instantMessageAddresses()) {
        w.u16(0x8007);
        w.canned(v.label);
        w.pair(PCFSKeys::InstantMessageUsername, v.value.username);
        w.canned(std::string(PCFSKeys::InstantMessageService));
        w.canned(v.value.service);
        w.u8(kPCFSEndMarker);
    }
    for (const auto& v : c.dates()) {
        w.u16(0x8008);
        w.canned(v.label);
        w.date(v.value);
    }
    return w.take();
}

// ---- reading ---------------------------------------------------------------

namespace {

[[noreturn]] void fail(const char* reason) { throw KQException(KQInvalidUnarchiveOperationException, reason); }

struct EndMarker {};
using Canned = std::variant<std::optional<std::string>, EndMarker>;

class Reader {
public:
    explicit Reader(const KQData& data) : data_(data) {}
    bool atEnd() const { return pos_ >= data_.size(); }

    uint16_t tag() {
        if (left() < 2) fail("Unable to read tag");
        uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    int8_t byte(const char* reason = "Unable to read byte") {
        if (left() < 1) fail(reason);
        return int8_t(data_[pos_++]);
    }
    std::optional<uint32_t> u32() {
        if (left() < 4) return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(data_[pos_ + size_t(i)]) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::optional<std::string> string() {
        auto count = u32();
        if (!count) fail("Unable to read string length");
        if (*count == 0xFFFFFFFFu) return std::nullopt;
        // Checked before anything is copied: a crafted count never reads past the data.
        if (*count > left()) fail("Unable to read string contents");
        std::string text(reinterpret_cast<const char*>(data_.data() + pos_), *count);
        pos_ += *count;
        if (!KQString::isValidUTF8(text)) fail("Invalid string encoding");
        return text;
    }
    std::optional<KQData> blob() {
        auto count = u32();
        if (!count) fail("Unable to read blob length");
        if (*count == 0xFFFFFFFFu) return std::nullopt;
        if (*count > left()) fail("Unable to read blob contents");
        KQData bytes(data_.begin() + std::ptrdiff_t(pos_), data_.begin() + std::ptrdiff_t(pos_ + *count));
        pos_ += *count;
        return bytes;
    }
    PCDateComponents date() {
        PCDateComponents c;
        c.isLeapMonth = byte("Unable to read isLeapMonth") != 0;
        auto era = u32();
        if (!era) fail("Unable to read era");
        auto year = u32();
        if (!year) fail("Unable to read year");
        const int8_t month = byte("Unable to read month");
        const int8_t day = byte("Unable to read day");
        if (int32_t(*era) != kUndefinedWide) c.era = int32_t(*era);
        if (int32_t(*year) != kUndefinedWide) c.year = int32_t(*year);
        if (month != kUndefinedNarrow) c.month = month;
        if (day != kUndefinedNarrow) c.day = day;
        return c;
    }
    Canned canned() {
        const uint8_t code = uint8_t(byte("Unable to read canned string tag"));
        if (code == kPCFSEndMarker) return EndMarker{};
        if (code == kPCFSStringFollows) return string();
        if (auto text = cannedString(code)) return text;
        fail("Invalid byte in canned string.");
    }
    // A canned string that must be a value, not the end marker.
    std::optional<std::string> cannedValue() {
        Canned c = canned();
        if (std::holds_alternative<EndMarker>(c)) fail("Unexpected end marker");
        return std::get<0>(c);
    }

private:
    size_t left() const { return data_.size() - pos_; }
    const KQData& data_;
    size_t pos_ = 0;
};

bool isEnd(const Canned& c) { return std::holds_alternative<EndMarker>(c); }
std::optional<std::string> textOf(const Canned& c) {
    return isEnd(c) ? std::nullopt : std::get<0>(c);
}

}  // namespace

PCMutableContactRef PCFSDeserialize(const KQData& data) {
    Reader r(data);
    if (r.tag() != 1) fail("Archive version not supported");
    if (r.tag() != 1) fail("Archive type not supported");
    if (r.tag() != 1) fail("Archive must start with identifier");
    // The writer leaves an empty identifier out, so an archive holding one is none it wrote.
    const std::optional<std::string> identifier = r.string();
    if (!identifier || identifier->empty()) fail("Archive must start with identifier");
    auto c = PCMutableContact::initWithIdentifier(*identifier);
    std::vector<PCLabeledValue<PCPhoneNumber>> phones;
    std::vector<PCLabeledValue<std::string>> emails, urls;
    std::vector<PCLabeledValue<PCPostalAddress>> postals;
    std::vector<PCLabeledValue<PCContactRelation>> relations;
    std::vector<PCLabeledValue<PCSocialProfile>> socials;
    std::vector<PCLabeledValue<PCInstantMessageAddress>> ims;
    std::vector<PCLabeledValue<PCDateComponents>> dates;
    using Setter = void (PCMutableContact::*)(std::optional<std::string>);
    static const std::map<uint16_t, Setter> strings = {
        {2, &PCMutableContact::setNamePrefix},
        {3, &PCMutableContact::setGivenName},
        {4, &PCMutableContact::setMiddleName},
        {5, &PCMutableContact::setFamilyName},
        {6, &PCMutableContact::setPreviousFamilyName},
        {7, &PCMutableContact::setNameSuffix},
        {8, &PCMutableContact::setNickname},
        {9, &PCMutableContact::setOrganizationName},
        {10, &PCMutableContact::setDepartmentName},
        {11, &PCMutableContact::setJobTitle},
        {12, &PCMutableContact::setNote},
        {18, &PCMutableContact::setPhoneticOrganizationName},
        {19, &PCMutableContact::setPhoneticFamilyName},
        {20, &PCMutableContact::setPhoneticGivenName},
        {21, &PCMutableContact::setPhoneticMiddleName},
        {24, &PCMutableContact::setPreferredPersonaIdentifier},
        {25, &PCMutableContact::setPreferredLikenessSource},
        {27, &PCMutableContact::setPronunciationFamilyName},
        {28, &PCMutableContact::setPronunciationGivenName},
        {29, &PCMutableContact::setPhonemeData},
        {30, &PCMutableContact::setPreferredChannel},
    };
    auto label = [&](bool endFails) {
        Canned l = r.canned();
        if (isEnd(l) && endFails) fail("Unexpected end marker");
        return textOf(l);
    };

    while (!r.atEnd()) {
        const uint16_t tag = r.tag();
        if (tag >= 31 && tag <= 511) {
            r.blob();
        } else if (tag >= 0x8010 && tag <= 0x80FF) {
            for (Canned k = r.canned(); !isEnd(k); k = r.canned()) r.string();
        } else if (tag == 0) {
            fail("Uninitialized tag value");
        } else if (tag == 1) {
            fail("Tagged identifier in wrong location.");
        } else if (auto s = strings.find(tag); s != strings.end()) {
            ((*c).*(s->second))(r.string());
        } else if (tag == 13) {
            c->setImageData(r.blob());
        } else if (tag == 14) {
            r.blob();
        } else if (tag == 15) {
            c->setBirthday(r.date());
        } else if (tag == 16) {
            c->setNonGregorianBirthday(r.date());
        } else if (tag == 17) {
            c->setContactType(PCContactType(r.byte()));
        } else if (tag == 22 || tag == 23) {
            PCActivityAlert alert;
            alert.sound = r.string();
            alert.vibration = r.string();
            alert.ignoreMute = r.byte() != 0;
            if (tag == 22) c->setCallAlert(alert);
            else c->setTextAlert(alert);
        } else if (tag == 26) {
            auto length = r.u32();
            if (!length) fail("Unable to read non gregorian date length");
            if (*length != 12) fail("Invalid non gregorian date length");
            PCDateComponents date = r.date();
            date.calendar = calendarIdentifierForCode(r.byte());
            c->setNonGregorianBirthday(date);
        } else if (tag == 0x8001) {
            auto l = label(true);
            phones.push_back(PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(l, {r.string().value_or("")}));
        } else if (tag == 0x8002) {
            auto l = label(true);
            emails.push_back(PCLabeledValue<std::string>::labeledValueWithLabelValue(l, r.string().value_or("")));
        } else if (tag == 0x8003) {
            auto l = label(false);
            PCPostalAddress a;
            const std::map<std::string, std::optional<std::string> PCPostalAddress::*> parts = {
                {PCFSKeys::PostalStreet, &PCPostalAddress::street},
                {PCFSKeys::PostalCity, &PCPostalAddress::city},
                {PCFSKeys::PostalState, &PCPostalAddress::state},
                {PCFSKeys::PostalCode, &PCPostalAddress::postalCode},
                {PCFSKeys::PostalCountry, &PCPostalAddress::country},
                {PCFSKeys::PostalISOCountryCode, &PCPostalAddress::isoCountryCode},
                {PCFSKeys::PostalSubLocality, &PCPostalAddress::subLocality},
                {PCFSKeys::PostalSubAdministrativeArea, &PCPostalAddress::subAdministrativeArea}};
            for (Canned k = r.canned(); !isEnd(k); k = r.canned()) {
                auto value = r.string();
                const auto key = textOf(k);
                if (auto part = key ? parts.find(*key) : parts.end(); part != parts.end()) a.*(part->second) = value;
            }
            postals.push_back(PCLabeledValue<PCPostalAddress>::labeledValueWithLabelValue(l, a));
        } else if (tag == 0x8004) {
            auto l = label(false);
            urls.push_back(PCLabeledValue<std::string>::labeledValueWithLabelValue(l, r.string().value_or("")));
        } else if (tag == 0x8005) {
            auto l = label(false);
            r.string();  // the sender's identifier of the labelled value: a new one is made
            relations.push_back(
                PCLabeledValue<PCContactRelation>::labeledValueWithLabelValue(l, {r.string().value_or("")}));
        } else if (tag == 0x8006) {
            auto l = label(false);
            PCSocialProfile p;
            for (Canned k = r.canned(); !isEnd(k); k = r.canned()) {
                const std::string key = textOf(k).value_or("");
                if (key == PCFSKeys::SocialService) p.service = r.cannedValue();
                else if (key == PCFSKeys::SocialURLString) p.urlString = r.string();
                else if (key == PCFSKeys::SocialUsername) p.username = r.string();
                else if (key == PCFSKeys::SocialUserIdentifier) p.userIdentifier = r.string();
                else r.string();
            }
            socials.push_back(PCLabeledValue<PCSocialProfile>::labeledValueWithLabelValue(l, p));
        } else if (tag == 0x8007) {
            auto l = label(false);
            PCInstantMessageAddress a;
            for (Canned k = r.canned(); !isEnd(k); k = r.canned()) {
                const std::string key = textOf(k).value_or("");
                if (key == PCFSKeys::InstantMessageService) a.service = r.cannedValue().value_or("");
                else if (key == PCFSKeys::InstantMessageUsername) a.username = r.string().value_or("");
                else r.string();
            }
            ims.push_back(PCLabeledValue<PCInstantMessageAddress>::labeledValueWithLabelValue(l, a));
        } else if (tag == 0x8008) {
            auto l = label(false);
            dates.push_back(PCLabeledValue<PCDateComponents>::labeledValueWithLabelValue(l, r.date()));
        } else {
            fail("Unrecognized tag value");
        }
    }
    if (!phones.empty()) c->setPhoneNumbers(std::move(phones));
    if (!emails.empty()) c->setEmailAddresses(std::move(emails));
    if (!postals.empty()) c->setPostalAddresses(std::move(postals));
    if (!urls.empty()) c->setUrlAddresses(std::move(urls));
    if (!relations.empty()) c->setContactRelations(std::move(relations));
    if (!socials.empty()) c->setSocialProfiles(std::move(socials));
    if (!ims.empty()) c->setInstantMessageAddresses(std::move(ims));
    if (!dates.empty()) c->setDates(std::move(dates));
    return c;
}

bool JYWWriteToBinaryFile(const KQDictionary& dictionary, const std::string& path) {
    auto data = KQPlist::dataFromValue(dictionary, KQPlistFormat::Binary);
    if (!data) return false;
    return KQFileManager::defaultManager()->writeData(*data, path);
}
