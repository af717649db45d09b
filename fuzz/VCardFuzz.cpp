// vCard text: the reader takes anything without harm, and what it reads the
// writer writes as lines of at most 75 bytes that read back to as many cards.

#include "fuzz/KQFuzzTarget.h"
#include "platform/stores/contacts/PCVCardSerialization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KQErrorRef error;
    auto contacts = PCVCardSerialization::contactsWithDataError(KQData(data, data + size), &error);
    if (contacts.empty()) return 0;
    std::vector<PCContactRef> records(contacts.begin(), contacts.end());
    auto written = PCVCardSerialization::dataWithContactsError(records, &error);
    if (!written) return 0;
    const std::string text(written->begin(), written->end());
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        KQ_FUZZ_CHECK(end - start <= 75);
    KQ_FUZZ_CHECK(PCVCardSerialization::contactsWithDataError(*written, &error).size() == contacts.size());
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    auto text = [](const std::string& s) { return KQData(s.begin(), s.end()); };
    return {
        text("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:A\r\nN:Zed;Ann;;;\r\nFN:Ann Zed\r\n"
             "TEL;TYPE=CELL;X-LABEL=\"_$!<Mobile>!$_\":+1 555 0100\r\nEMAIL:a@b\r\n"
             "ADR:;;1 Main St;Town;ST;12345;Land\r\nBDAY:--04-30\r\nNOTE:line one\\nline two\r\nEND:VCARD\r\n"),
        // Folded lines, an escaped separator, a value that is not UTF-8.
        text("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:B\r\nN:O'Hara\\; Jr;Zo\xc3\r\n \xab;;;\r\nORG:Acme\\, Inc.;Dept\r\n"
             "END:VCARD\r\nBEGIN:VCARD\r\nUID:C\r\nN:\x80\x80\x80;;;;\r\nEND:VCARD\r\n"),
        text("BEGIN:VCARD\r\nN:unterminated"),
    };
}
