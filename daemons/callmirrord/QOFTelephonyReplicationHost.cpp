#include "daemons/callmirrord/QOFTelephonyReplicationHost.h"

#include <csignal>
#include <cstring>

#include "daemons/callmirrord/QOFCall.h"
#include "daemons/callmirrord/QOFStateManager.h"
#include "platform/core/KQAutoreleasePool.h"
#include "platform/kits/watchphone/QOFCompanionReplication.h"
#include "platform/kits/watchphone/QOFSharedUtilities.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/walkietalkie/XUSContactSuggestionGenerator.h"

KQ_REGISTER_CLASS(QOFCompanionPerfTesting)

namespace {

constexpr const char kTerminationQueueLabel[] = "com.orvane.callwright.VoicemailCompanionReplication.sigterm";

// Process-wide and never freed, like the objects they hold.
std::vector<std::shared_ptr<KQObject>>* gKept = new std::vector<std::shared_ptr<KQObject>>();
KQQueueRef* gTerminationQueue = new KQQueueRef();

// The runtime's signal source already replaces the default action; only a
// process where SIGTERM still has it is switched to ignoring it.
int ignoreDefaultSIGTERM() {
    struct sigaction current {};
    if (::sigaction(SIGTERM, nullptr, &current) != 0) return errno;
    if (current.sa_handler != SIG_DFL) return 0;
    return std::signal(SIGTERM, SIG_IGN) == SIG_ERR ? errno : 0;
}

}  // namespace

void QOFTelephonyReplicationHost::start(const char* programPath, IgnoreDefault ignoreDefault) {
    {
        KQAutoreleasePool pool;
        QOFDeriveProgramName(programPath);
        auto voicemail = VoicemailCompanionReplication::init();
        auto suggestions = XUSContactSuggestionGenerator::initWithContactStoreContacts(PCContactStore::init(),
                                                                                       XUSContacts::init());
        suggestions->setGenerationTimerEnabled(true);
        suggestions->generateNewSuggestionsIfNecessary();
        auto carrier = QOFCarrierInfoCompanionReplication::sharedInstance();
        auto countryCode = QOFCountryCodeCompanionReplication::init();
        auto replies = QOFVeskaRespondWithTextStoreCompanionReplication::init();
        auto perf = QOFCompanionPerfTesting::init();
        auto ringback = QOFMagicRingbackAutomaton::init();
        auto pickup = QOFMagicPickupAutomaton::init();
        *gKept = {voicemail, suggestions, carrier, countryCode, replies, perf, ringback, pickup};

        if (int error = ignoreDefault ? ignoreDefault() : ignoreDefaultSIGTERM())
            KQLogDefault(QOFLog(), "Unable to ignore default SIGTERM handler; error:%{public}s", std::strerror(error));
        *gTerminationQueue = KQQueue::serial(kTerminationQueueLabel);
    }
}

void QOFTelephonyReplicationHost::handleTermination(Exit exit) {
    auto queue = terminationQueue();
    if (!queue) queue = *gTerminationQueue = KQQueue::serial(kTerminationQueueLabel);
    queue->async([exit = std::move(exit)] {
        KQLogDefault(QOFLog(), "Handling SIGTERM");
        if (!gKept->empty())
            if (auto voicemail = std::dynamic_pointer_cast<VoicemailCompanionReplication>(gKept->front()))
                voicemail->handleSIGTERM();
        exit(0);
    });
}

const std::vector<std::shared_ptr<KQObject>>& QOFTelephonyReplicationHost::keptObjects() { return *gKept; }

KQQueueRef QOFTelephonyReplicationHost::terminationQueue() { return *gTerminationQueue; }

void QOFTelephonyReplicationHost::resetForTesting() {
    gKept->clear();
    gTerminationQueue->reset();
}
