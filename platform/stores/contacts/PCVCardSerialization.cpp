/*
 * Writes contacts as vCard text and reads such text back. On the way out each value is escaped,
 * joined into a property line and folded by appendLine; on the way in the steps run in reverse:
 * unfold, split at the unescaped separators, then unescape. The order of the fields in N, ORG and
 * ADR is fixed separately in the writer and the reader, so a change to one needs the same change
 * in the other.
 */
#include "platform/stores/contacts/PCVCardSerialization.h"

#include "platform/core/KQException.h"
#include "platform/stores/contacts/PCContactStore.h"

namespace {

// A line feed becomes the two characters \n and a carriage return is dropped, so an escaped value
// holds no raw line break that could end its property early.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ',': out += "\\,"; break;
        case ';': out += "\\;"; break;
        case '\n': out += "\\n"; break;
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' || text[i] == 'N' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// Lines longer than 75 bytes fold onto continuation lines, never inside a
// UTF-8 sequence; a stretch with no character boundary (a value that is not
// UTF-8) folds on the byte limit, as unfolding gives the same bytes back.
void appendLine(std::string& out, const std::string& line) {
    // The space that opens a continuation line counts towards its 75 bytes, so later pieces hold
    // 74. A line of 200 ASCII bytes goes out as 75, 74 and 51.
    size_t start = 0, width = 75;
    while (line.size() - start > width) {
        size_t cut = start + width;
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        // Backing up to the start would give an empty piece and the loop would never advance.
        if (cut == start) cut = start + width;
        out += line.substr(start, cut - start) + "\r\n ";
        start = cut;
        width = 74;
    }
    out += line.substr(start) + "\r\n";
}

// No label writes no parameter, while an empty label writes an empty one, so the reader can tell
// the two apart. Double quotes turn into single ones because the reader ends the label at the next
// double quote.
std::string labelParameter(const std::optional<std::string>& label) {
    if (!label) return "";
    std::string text = *label;
    for (char& c : text)
        if (c == '"') c = '\'';
    return ";X-LABEL=\"" + text + "\"";
}

// A date without a year starts with two hyphens, so 30 April gives "--04-30". A missing month or
// day is written as 1.
std::string dateText(const PCDateComponents& d) {
    char buffer[32];
    if (d.year) std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(*d.year),
                              static_cast<long long>(d.month.value_or(1)), static_cast<long long>(d.day.value_or(1)));
    else std::snprintf(buffer, sizeof buffer, "--%02lld-%02lld", static_cast<long long>(d.month.value_or(1)),
                       static_cast<long long>(d.day.value_or(1)));
    return buffer;
}

// Escape pairs are copied whole, so "O'Hara\; Jr;Zoë" gives "O'Hara\; Jr" and "Zoë". Unescaping
// first would turn the escaped semicolon into a separator. Empty text still gives one empty part.
std::vector<std::string> splitUnescaped(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            parts.back() += text[i];
            parts.back() += text[++i];
        } else if (text[i] == separator) {
            parts.emplace_back();
        } else {
            parts.back() += text[i];
        }
    }
    return parts;
}

// A part that is missing or empty reads as no value, so an empty string written into N, ORG or ADR
// comes back as none.
std::optional<std::string> part(const std::vector<std::string>& parts, size_t i) {
    if (i >= parts.size() || parts[i].empty()) return std::nullopt;
    return unescape(parts[i]);
}

}  // namespace

// These match the properties that dataWithContactsError reads; a property added there needs its
// key here too.
const std::vector<std::string>& PCVCardSerialization::descriptorForRequiredKeys() {
    static const std::vector<std::string> keys = {
        PCContactIdentifierKey,      PCContactNamePrefixKey,       PCContactGivenNameKey,   PCContactMiddleNameKey,
        PCContactFamilyNameKey,      PCContactNameSuffixKey,       PCContactNicknameKey,    PCContactOrganizationNameKey,
        PCContactDepartmentNameKey,  PCContactJobTitleKey,         PCContactNoteKey,        PCContactBirthdayKey,
        PCContactPhoneNumbersKey,    PCContactEmailAddressesKey,   PCContactPostalAddressesKey,
        PCContactUrlAddressesKey,    PCContactTypeKey};
    return keys;
}

// Reading a property that was not fetched raises; the exception is caught here and becomes the
// error, and the cards already written are dropped with it. An empty list gives empty data, not
// none.
std::optional<KQData> PCVCardSerialization::dataWithContactsError(const std::vector<PCContactRef>& contacts,
                                                                  KQErrorRef* error) {
    if (error) *error = nullptr;
    std::string out;
    try {
        for (const auto& c : contacts) {
            appendLine(out, "BEGIN:VCARD");
            appendLine(out, "VERSION:3.0");
            appendLine(out, "UID:" + escape(c->identifier()));
            auto v = [](const std::optional<std::string>& s) { return escape(s.value_or("")); };
            appendLine(out, "N:" + v(c->familyName()) + ";" + v(c->givenName()) + ";" + v(c->middleName()) + ";" +
                                v(c->namePrefix()) + ";" + v(c->nameSuffix()));
            // The display name runs in spoken order, unlike N, which starts with the family name.
            // The reader has no branch for FN and takes the names from N.
            std::string full;
            for (const auto& p : {c->namePrefix(), c->givenName(), c->middleName(), c->familyName(), c->nameSuffix()})
                if (p && !p->empty()) full += (full.empty() ? "" : " ") + *p;
            if (full.empty() && c->organizationName()) full = *c->organizationName();
            appendLine(out, "FN:" + escape(full));
            if (c->nickname()) appendLine(out, "NICKNAME:" + v(c->nickname()));
            // Either name alone is enough for the line; the other field is then empty, which keeps
            // the department in second place.
            if (c->organizationName() || c->departmentName())
                appendLine(out, "ORG:" + v(c->organizationName()) + ";" + v(c->departmentName()));
            if (c->jobTitle()) appendLine(out, "TITLE:" + v(c->jobTitle()));
            if (c->note()) appendLine(out, "NOTE:" + v(c->note()));
            if (c->birthday()) appendLine(out, "BDAY:" + dateText(*c->birthday()));
            if (c->contactType() == PCContactType::Organization) appendLine(out, "X-KIND:org");
            for (const auto& p : c->phoneNumbers())
                appendLine(out, "TEL" + labelParameter(p.label) + ":" + escape(p.value.stringValue));
            for (const auto& e : c->emailAddresses()) appendLine(out, "EMAIL" + labelParameter(e.label) + ":" + escape(e.value));
            for (const auto& a : c->postalAddresses()) {
                const auto& p = a.value;
                // The two empty fields in front put the street at index 2, where the reader looks
                // for it.
                appendLine(out, "ADR" + labelParameter(a.label) + ":;;" + v(p.street) + ";" + v(p.city) + ";" +
                                    v(p.state) + ";" + v(p.postalCode) + ";" + v(p.country));
            }
            for (const auto& u : c->urlAddresses()) appendLine(out, "URL" + labelParameter(u.label) + ":" + escape(u.value));
            appendLine(out, "END:VCARD");
        }
    } catch (const KQException& e) {
        if (error)
            *error = KQError::make(PCContactStoreErrorDomain, PCContactStoreErrorDatabase,
                                   {{KQLocalizedDescriptionKey, e.reason()}});
        return std::nullopt;
    }
    return KQData(out.begin(), out.end());
}

// Answers the cards that were completed even when it also sets an error, so a caller has to check
// both.
std::vector<PCMutableContactRef> PCVCardSerialization::contactsWithDataError(const KQData& data, KQErrorRef* error) {
    if (error) *error = nullptr;
    // Unfold, then split into lines.
    std::string text(data.begin(), data.end());
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Just the one fold character is removed; a further space belongs to the value. Joining
        // comes before the search for the colon because a fold can fall inside the property name.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) lines.back() += line.substr(1);
        else lines.push_back(line);
        start = end + 2;
    }
    std::vector<PCMutableContactRef> contacts;
    PCMutableContactRef current;
    std::vector<PCLabeledValue<PCPhoneNumber>> phones;
    std::vector<PCLabeledValue<std::string>> emails, urls;
    std::vector<PCLabeledValue<PCPostalAddress>> postals;
    for (const auto& line : lines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string head = line.substr(0, colon), value = line.substr(colon + 1);
        const std::string name = head.substr(0, head.find(';'));
        std::optional<std::string> label;
        if (auto at = head.find(";X-LABEL=\""); at != std::string::npos) {
            // The text searched for is 10 characters long, so this is the first character of the
            // label.
            const size_t from = at + 10, to = head.find('"', from);
            label = head.substr(from, to == std::string::npos ? std::string::npos : to - from);
        }
        if (name == "BEGIN") {
            // A new card starts with empty lists, so numbers and addresses of a card that never
            // reached its END don't pass into this one.
            current = PCMutableContact::init();
            phones.clear();
            emails.clear();
            urls.clear();
            postals.clear();
        } else if (!current) {
            continue;
        } else if (name == "UID") {
            current->setIdentifier(unescape(value));
        } else if (name == "N") {
            auto p = splitUnescaped(value, ';');
            current->setFamilyName(part(p, 0));
            current->setGivenName(part(p, 1));
            current->setMiddleName(part(p, 2));
            current->setNamePrefix(part(p, 3));
            current->setNameSuffix(part(p, 4));
        } else if (name == "NICKNAME") {
            current->setNickname(unescape(value));
        } else if (name == "ORG") {
            auto p = splitUnescaped(value, ';');
            current->setOrganizationName(part(p, 0));
            current->setDepartmentName(part(p, 1));
        } else if (name == "TITLE") {
            current->setJobTitle(unescape(value));
        } else if (name == "NOTE") {
            current->setNote(unescape(value));
        } else if (name == "X-KIND") {
            current->setContactType(value == "org" ? PCContactType::Organization : PCContactType::Person);
        } else if (name == "BDAY") {
            PCDateComponents d;
            int y = 0, m = 0, dd = 0;
            // "--04-30" sets month 4 and day 30 and leaves the year empty.
            if (value.rfind("--", 0) == 0 && std::sscanf(value.c_str(), "--%d-%d", &m, &dd) == 2) {
                d.month = m;
                d.day = dd;
            } else if (std::sscanf(value.c_str(), "%d-%d-%d", &y, &m, &dd) == 3) {
                d.year = y;
                d.month = m;
                d.day = dd;
            }
            current->setBirthday(d);
        } else if (name == "TEL") {
            phones.push_back(PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(label, {unescape(value)}));
        } else if (name == "EMAIL") {
            emails.push_back(PCLabeledValue<std::string>::labeledValueWithLabelValue(label, unescape(value)));
        } else if (name == "URL") {
            urls.push_back(PCLabeledValue<std::string>::labeledValueWithLabelValue(label, unescape(value)));
        } else if (name == "ADR") {
            auto p = splitUnescaped(value, ';');
            PCPostalAddress a{part(p, 2), part(p, 3), part(p, 4), part(p, 5), part(p, 6), {}, {}, {}};
            postals.push_back(PCLabeledValue<PCPostalAddress>::labeledValueWithLabelValue(label, a));
        } else if (name == "END") {
            // Repeated properties are collected while the card is read and set together here.
            // Resetting the current card makes the reader skip lines until the next BEGIN.
            current->setPhoneNumbers(phones);
            current->setEmailAddresses(emails);
            current->setUrlAddresses(urls);
            current->setPostalAddresses(postals);
            contacts.push_back(current);
            current = nullptr;
        }
    }
    // A card still open here is left out of the result, and the error is the caller's sign of it.
    if (current && error)
        *error = KQError::make(PCContactStoreErrorDomain, PCContactStoreErrorDatabase,
                               {{KQLocalizedDescriptionKey, "vCard data ends inside a card"}});
    return contacts;
}
