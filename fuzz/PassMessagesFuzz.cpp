// What the watch sends the pass agent: the first byte picks one of the pass
// message records, a pass's archive data or a secure archive of a catalog;
// the rest is its bytes. Whatever a record reads encodes stably; a pass made
// from archive data archives back to an equal pass; nothing raises.

#include <functional>

#include "fuzz/KQFuzzTarget.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"

namespace {

// Every record but the one without fields.
const std::vector<WPRecordClass>& records() {
    static const std::vector<WPRecordClass> all = [] {
        std::vector<WPRecordClass> some;
        for (const auto& r : QAFProtoAllRecordClasses())
            if (std::string(r.name) != "QAFProtoRelevantPassesPendingRequest") some.push_back(r);
        return some;
    }();
    return all;
}

std::shared_ptr<QKPass> samplePass() {
    auto pass = QKPaymentPass::init();
    pass->uniqueID = "CARD";
    pass->setEmbeddedLocations({{52.5, 13.4, std::nullopt, "GATE"}});
    pass->setLocalizedStrings({{"GATE", "At the gate"}});
    pass->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"logo.png", {1, 2, 3}}}));
    return pass;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const KQData bytes(data + 1, data + size);
    const size_t choice = data[0] % (records().size() + 2);
    if (choice < records().size()) {
        auto read = records()[choice].makeEmpty();
        (void)read->readFromData(bytes);
        (void)read->dictionaryRepresentation();
        const KQData once = read->data();
        auto again = records()[choice].makeEmpty();
        KQ_FUZZ_CHECK(again->readFromData(once));
        KQ_FUZZ_CHECK(again->data() == once);
    } else if (choice == records().size()) {
        if (auto pass = QKPass::passWithArchiveData(bytes)) {
            auto back = QKPass::passWithArchiveData(pass->archiveData());
            KQ_FUZZ_CHECK(back && back->isEqual(*pass));
        }
    } else {
        (void)QAFSecureUnarchiveObject<QKCatalog>(bytes);
        (void)QAFSecureUnarchiveObject<QKPass>(bytes);
    }
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    std::vector<KQData> seeds;
    auto seed = [&seeds](uint8_t choice, const KQData& body) {
        KQData s{choice};
        s.insert(s.end(), body.begin(), body.end());
        seeds.push_back(std::move(s));
    };
    auto add = QAFProtoAddPassRequest::init();
    auto pass = QAFProtoPass::init();
    pass->setPassData(QAFSecureArchiveObject(samplePass()));
    add->setPass(pass);
    add->setSyncID(0);
    seed(3, add->data());
    auto resync = QAFProtoResyncNeededRequest::init();
    resync->setUniqueIDs({"A", "B"});
    resync->setManifestHashes({KQData{1}});
    resync->setResyncID(7);
    seed(6, resync->data());
    seed(uint8_t(records().size()), samplePass()->archiveData());
    // A file name that is not UTF-8 once made a pass whose archive data came out empty.
    auto bad = samplePass();
    bad->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"logo.pXng", {1}}}));
    KQData archive = bad->archiveData();
    for (size_t i = 0; i + 4 < archive.size(); ++i)
        if (std::string(archive.begin() + i, archive.begin() + i + 4) == "pXng") archive[i + 1] = 0xf0;
    seed(uint8_t(records().size()), archive);
    seed(uint8_t(records().size() + 1), *QAFSecureArchiveObject(QKCatalog::initWithGroups({{"A", "B"}, {"C"}})));
    return seeds;
}
