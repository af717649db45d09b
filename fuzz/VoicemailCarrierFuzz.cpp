// What the voicemail daemon reads from the carrier: the first byte picks an
// account's parameter file (a property list) or a carrier notice (its
// "key=value;..." string). A parameter file sets the account's state and
// login only; a notice read writes a string that reads back to the same
// notice, and its login never shows in the account's description.

#include "fuzz/KQFuzzTarget.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/telephony/QTVoicemailInfo.h"
#include "voicemail/Daemon/Carrier/ZOVAccount.h"

namespace {

const KQUUID kAccount = *KQUUID::initWithUUIDString("00000001-0000-4000-8000-0000000000AA");

std::string percentEncoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c == ';' || c == '=' || c == '%' || c < 0x20 || c >= 0x7f) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

void readParameters(const KQData& bytes) {
    const KQValue value = KQPlist::valueFromData(bytes);
    if (!value.isDictionary()) return;
    auto account = VMMutableAccount::initWithUUID(kAccount);
    account->setAccountDescription("Carrier");
    ZOVCarrierAccountDataSource::updateAccountWithDictionary(*account, value.dictionaryValue());
    KQ_FUZZ_CHECK(account->UUID() == kAccount && account->accountDescription() == "Carrier");
    if (account->handle()) {
        KQ_FUZZ_CHECK(account->handle()->type() == 1);
        // The description is the same whatever the login is.
        auto anonymous = account->mutableCopy();
        anonymous->setHandle(VMHandle::initWithTypeValue(1, std::string()));
        KQ_FUZZ_CHECK(anonymous->description() == account->description());
    }
}

void readNotice(const KQData& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    auto notice = VMCopyDictionaryForNotificationString(text);
    (void)vmaild_notification(QTVoicemailInfoType{KQDictionary{{"url", text}}});
    if (!notice) return;
    std::string written;
    for (const auto& [key, value] : *notice) {
        if (!written.empty()) written += ';';
        written += percentEncoded(key.stringValue()) + "=" + percentEncoded(value.stringValue());
    }
    if (written.size() > kVMNotificationStringMaximumLength) return;
    auto back = VMCopyDictionaryForNotificationString(written);
    KQ_FUZZ_CHECK(back && KQValue(*back) == KQValue(*notice));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const KQData bytes(data + 1, data + size);
    if (data[0] % 2 == 0) readParameters(bytes);
    else readNotice(bytes);
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    std::vector<KQData> seeds;
    for (const KQDictionary& parameters :
         {KQDictionary{{"AccountState", "Provisioned"}, {"AccountSettings", KQDictionary{{"login", "5551234"}}}},
          KQDictionary{{"AccountState", "NewAccount"}}})
        for (auto format : {KQPlistFormat::Binary, KQPlistFormat::XML})
            if (auto bytes = KQPlist::dataFromValue(KQValue(parameters), format)) seeds.push_back(kqFuzzSeedChoosing(0, *bytes));
    seeds.push_back(kqFuzzSeedChoosing(1, std::string("name=State;state=Ready;login=5551234")));
    seeds.push_back(kqFuzzSeedChoosing(1, std::string("name=Sync;server=imap%3A%2F%2Fvm.example;;port=993")));
    return seeds;
}
