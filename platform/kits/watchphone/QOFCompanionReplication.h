#pragma once

// The watch-phone framework's phone-to-watch replication objects for
// telephony data: voicemail, carrier information, the country code and the
// reply-text store. Each records that it exists and what it was told, in a
// journal the test face (QOFWatchPhoneTesting.h) reads, and logs one start
// line ("<class> started"); the first one made starts their shared link to
// the watch, which replicates the phone's calls (QOFCallReplication.h).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

class VoicemailCompanionReplication : public KQObject {
    KQ_CLASS(VoicemailCompanionReplication, KQObject)

public:
    static std::shared_ptr<VoicemailCompanionReplication> init();
    // Finishes the replication's work before the process ends (logged and journalled).
    void handleSIGTERM();

protected:
    VoicemailCompanionReplication() = default;
};

class QOFCarrierInfoCompanionReplication : public KQObject {
    KQ_CLASS(QOFCarrierInfoCompanionReplication, KQObject)

public:
    static std::shared_ptr<QOFCarrierInfoCompanionReplication> sharedInstance();

protected:
    QOFCarrierInfoCompanionReplication() = default;
};

class QOFCountryCodeCompanionReplication : public KQObject {
    KQ_CLASS(QOFCountryCodeCompanionReplication, KQObject)

public:
    static std::shared_ptr<QOFCountryCodeCompanionReplication> init();

protected:
    QOFCountryCodeCompanionReplication() = default;
};

class QOFVeskaRespondWithTextStoreCompanionReplication : public KQObject {
    KQ_CLASS(QOFVeskaRespondWithTextStoreCompanionReplication, KQObject)

public:
    static std::shared_ptr<QOFVeskaRespondWithTextStoreCompanionReplication> init();

protected:
    QOFVeskaRespondWithTextStoreCompanionReplication() = default;
};

class WXDialRequest;

// The platform's rule for whether dialling needs the SIM-unavailable prompt
// first (scripted through QOFWatchPhoneTesting.h; false by default).
bool qof_needsSIMUnavailablePrompt(const WXDialRequest& request);
