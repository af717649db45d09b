#pragma once

// The watch-phone framework's phone-to-watch replication objects for
// telephony data: voicemail, carrier information, the country code and the
// reply-text store. Here they only record that they exist and what they were
// told, in a journal the test face (QOFWatchPhoneTesting.h) reads, and log one start line each
// ("<class> started"); the replication itself runs on the watch side.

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
