#include "platform/kits/watchphone/QOFCompanionReplication.h"

#include <atomic>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/kits/watchphone/QOFCallReplication.h"
#include "platform/kits/watchphone/QOFSharedUtilities.h"
#include "platform/kits/watchphone/QOFWatchPhoneTesting.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(VoicemailCompanionReplication)
KQ_REGISTER_CLASS(QOFCarrierInfoCompanionReplication)
KQ_REGISTER_CLASS(QOFCountryCodeCompanionReplication)
KQ_REGISTER_CLASS(QOFVeskaRespondWithTextStoreCompanionReplication)

namespace {

struct Record {
    std::mutex mutex;
    std::vector<std::string> journal;
    bool needsSIMUnavailablePrompt = false;
};

std::shared_ptr<Record> record() {
    return KQShared<Record>::get([] { return std::make_shared<Record>(); });
}

void note(const std::string& entry) {
    KQLogDefault(qof_general_log(), "%{public}@", entry);
    auto r = record();
    std::lock_guard<std::mutex> lock(r->mutex);
    r->journal.push_back(entry);
}

template <class T>
std::shared_ptr<T> made(std::shared_ptr<T> object) {
    note(object->className() + " started");
    // The objects share one link to the watch, which carries the calls.
    QOFCallReplication::shared();
    return object;
}

}  // namespace

std::shared_ptr<VoicemailCompanionReplication> VoicemailCompanionReplication::init() {
    return made(std::shared_ptr<VoicemailCompanionReplication>(new VoicemailCompanionReplication()));
}

void VoicemailCompanionReplication::handleSIGTERM() { note("VoicemailCompanionReplication handleSIGTERM"); }

std::shared_ptr<QOFCarrierInfoCompanionReplication> QOFCarrierInfoCompanionReplication::sharedInstance() {
    return KQShared<QOFCarrierInfoCompanionReplication>::get([] {
        return made(std::shared_ptr<QOFCarrierInfoCompanionReplication>(new QOFCarrierInfoCompanionReplication()));
    });
}

std::shared_ptr<QOFCountryCodeCompanionReplication> QOFCountryCodeCompanionReplication::init() {
    return made(std::shared_ptr<QOFCountryCodeCompanionReplication>(new QOFCountryCodeCompanionReplication()));
}

std::shared_ptr<QOFVeskaRespondWithTextStoreCompanionReplication>
QOFVeskaRespondWithTextStoreCompanionReplication::init() {
    return made(std::shared_ptr<QOFVeskaRespondWithTextStoreCompanionReplication>(
        new QOFVeskaRespondWithTextStoreCompanionReplication()));
}

bool qof_needsSIMUnavailablePrompt(const WXDialRequest&) {
    auto r = record();
    std::lock_guard<std::mutex> lock(r->mutex);
    return r->needsSIMUnavailablePrompt;
}

std::vector<std::string> QOFWatchPhoneTesting::replicationJournal() {
    auto r = record();
    std::lock_guard<std::mutex> lock(r->mutex);
    return r->journal;
}

void QOFWatchPhoneTesting::setNeedsSIMUnavailablePrompt(bool needs) {
    auto r = record();
    std::lock_guard<std::mutex> lock(r->mutex);
    r->needsSIMUnavailablePrompt = needs;
}

void QOFWatchPhoneTesting::reset() { KQShared<Record>::reset(); }
