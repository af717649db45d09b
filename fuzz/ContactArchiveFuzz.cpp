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
    auto back = PCFSDeserialize(PCFSSerialize(*contact));
    KQ_FUZZ_CHECK(back && back->identifier() == contact->identifier());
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
    return {PCFSSerialize(*bare), PCFSSerialize(*full)};
}
