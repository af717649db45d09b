/*
 * Turns each sync callback of a complication store into one line of text in a shared list, so a
 * test can compare order, arguments and sequence numbers as plain strings. The load callback also
 * keeps the data it was handed, for checks that the text leaves out. A template helper and short
 * family names build the samples.
 */
#pragma once
// A recording complication store observer and template helpers.
#include <string>
#include <vector>

#include "faces/complications/QELDComplicationStore.h"

class RecordingComplicationObserver : public QELDComplicationStoreSyncObserver {
public:
    std::vector<std::string> calls;
    QELDSampleDataByClient lastLoad;
    void complicationStoreLoadFullCollectionWithLocalizableSampleTemplatesSeqId(const QELDComplicationStoreRef&,
                                                                               const QELDSampleDataByClient& data,
                                                                               uint64_t seq) override {
        // Two clients "a" with 2 templates and "b" with 1 at sequence 7 give "load a:2,b:1 @7"; an
        // empty collection gives "load  @7" with two spaces. Samples must not be null here.
        std::string clients;
        for (const auto& [client, sample] : data) {
            clients += (clients.empty() ? "" : ",") + client + ":" + std::to_string(sample->templatesByFamily().size());
        }
        calls.push_back("load " + clients + " @" + std::to_string(seq));
        // Holds the latest load alone; earlier ones remain just as text in calls.
        lastLoad = data;
    }
    void complicationStoreDidUpdateLocalizableSampleTemplateForClientIdentifierFamilySeqId(
        const QELDComplicationStoreRef&, const std::shared_ptr<ZLVComplicationTemplate>& sample,
        const std::string& client, ZLVComplicationFamily family, uint64_t seq) override {
        // A null sample is recorded as "none", otherwise its "body" text, the same key that
        // sampleTemplate() fills.
        calls.push_back("update " + client + " " + ZLVStringForComplicationFamily(family) +
                        (sample ? " " + sample->texts().get("body").stringValue() : " none") + " @" +
                        std::to_string(seq));
    }
    void complicationStoreDidRemoveComplicationForClientIdentifierSeqId(const QELDComplicationStoreRef&,
                                                                        const std::string& client,
                                                                        uint64_t seq) override {
        calls.push_back("remove " + client + " @" + std::to_string(seq));
    }
    void complicationStoreDidSuppressNotificationForSeqId(const QELDComplicationStoreRef&, uint64_t seq) override {
        calls.push_back("suppress @" + std::to_string(seq));
    }
};

inline std::shared_ptr<ZLVComplicationTemplate> sampleTemplate(ZLVComplicationFamily family, const std::string& body) {
    return ZLVComplicationTemplate::templateWithFamilyTexts(family, KQDictionary{{"body", body}});
}

constexpr ZLVComplicationFamily kSmall = ZLVComplicationFamily::GridSmall;
constexpr ZLVComplicationFamily kLarge = ZLVComplicationFamily::GridLarge;
constexpr ZLVComplicationFamily kCircular = ZLVComplicationFamily::RoundSmall;
