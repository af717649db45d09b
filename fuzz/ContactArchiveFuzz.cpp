// The contacts daemon's compact contact archive from the watch: it reads to
// a record or raises its one exception, and a record it reads writes an
// archive that reads back.

#include "contacts-sync/PCFastArchive.h"
#include "fuzz/KQFuzzTarget.h"
#include "platform/core/KQException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PCMutableContactRef contact;
    try {
        contact = PCFSDeserialize(KQData(data, data + size));
    } catch (const KQException& e) {
        KQ_FUZZ_CHECK(std::string(e.name()) == KQInvalidUnarchiveOperationException);
        return 0;
    }
    KQ_FUZZ_CHECK(contact);
    // What the writer makes of a record read must read back: a refusal here is a finding, not an input error.
    const KQData written = PCFSSerialize(*contact);
    PCMutableContactRef back;
    try {
        back = PCFSDeserialize(written);
    } catch (const KQException&) {
        KQ_FUZZ_CHECK(false);
    }
    KQ_FUZZ_CHECK(back && back->identifier() == contact->identifier());
    // A read gives each relation a new identifier of its own (of one length), so only those bytes may differ.
    const KQData again = PCFSSerialize(*back);
    KQ_FUZZ_CHECK(again.size() == written.size());
    KQ_FUZZ_CHECK(back->contactRelations().size() == contact->contactRelations().size());
    if (contact->contactRelations().empty()) KQ_FUZZ_CHECK(again == written);
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    auto bare = PCMutableContact::initWithIdentifier("seed");
    auto full = PCMutableContact::initWithIdentifier("full");
    full->setGivenName(std::string("Ada"));
    full->setFamilyName(std::string("Zed"));
    full->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("_$!<Mobile>!$_", {"1"}),
                           PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("custom", {"2"})});
    full->setEmailAddresses({PCLabeledValue<std::string>::labeledValueWithLabelValue("_$!<Home>!$_", "a@b")});
    full->setPostalAddresses({PCLabeledValue<PCPostalAddress>::labeledValueWithLabelValue("x", PCPostalAddress{"s"})});
    full->setNonGregorianBirthday(PCDateComponents{std::nullopt, 1, 2, 3, false, std::string("hebrew")});
    // An empty identifier the reader once took and the writer then left out.
    // A relation, whose identifier each read makes anew.
    const KQData relation{
        0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x66, 0x75, 0x6c, 0x6c, 0x03, 0x00,
        0x03, 0x00, 0x00, 0x00, 0x41, 0x64, 0x61, 0x05, 0x80, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x06, 0x00, 0x00, 0x63, 0x75, 0x73, 0x74,
        0x6f, 0x6d, 0x01};
    return {PCFSSerialize(*bare), PCFSSerialize(*full), KQData{0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
            relation};
}
