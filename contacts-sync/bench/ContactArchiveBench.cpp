// Writing and reading 10,000 typical contacts as fast archives, against the
// vCard writer on the same records.
#include <benchmark/benchmark.h>

#include "contacts-sync/PCFastArchive.h"
#include "platform/stores/contacts/PCVCardSerialization.h"

namespace {

std::vector<PCContactRef> typicalContacts() {
    std::vector<PCContactRef> contacts;
    for (int i = 0; i < 10000; ++i) {
        auto c = PCMutableContact::initWithIdentifier("contact-" + std::to_string(i));
        c->setGivenName("Given" + std::to_string(i));
        c->setFamilyName("Family" + std::to_string(i % 977));
        c->setOrganizationName(std::string("Organisation Name"));
        c->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("_$!<Mobile>!$_", {"+1 555 0100"}),
                            PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("_$!<Work>!$_", {"+1 555 0199"})});
        c->setEmailAddresses(
            {PCLabeledValue<std::string>::labeledValueWithLabelValue("_$!<Home>!$_", "person" + std::to_string(i) + "@example.org")});
        c->setPostalAddresses({PCLabeledValue<PCPostalAddress>::labeledValueWithLabelValue(
            "_$!<Home>!$_", PCPostalAddress{"1 Long Street Name", "Townsville", "ST", "12345", "Country"})});
        c->setBirthday(PCDateComponents{std::nullopt, 1980 + i % 30, 1 + i % 12, 1 + i % 28});
        contacts.push_back(c);
    }
    return contacts;
}

void FastArchiveWriteAndRead(benchmark::State& state) {
    const auto contacts = typicalContacts();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& c : contacts) {
            KQData archive = PCFSSerialize(*c);
            bytes += archive.size();
            benchmark::DoNotOptimize(PCFSDeserialize(archive));
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(FastArchiveWriteAndRead)->Unit(benchmark::kMillisecond);

void VCardWriteAndRead(benchmark::State& state) {
    const auto contacts = typicalContacts();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& c : contacts) {
            auto data = PCVCardSerialization::dataWithContactsError({c}, nullptr);
            bytes += data->size();
            benchmark::DoNotOptimize(PCVCardSerialization::contactsWithDataError(*data, nullptr));
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(VCardWriteAndRead)->Unit(benchmark::kMillisecond);

}  // namespace
