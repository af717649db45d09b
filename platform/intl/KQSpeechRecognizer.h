#pragma once

// Speech recognition, as the apps find it: by class name at run time (a
// process without it finds nothing). It answers the locales it can
// recognise without the network, on a background queue; the test face
// scripts the locales, an error, or the class's absence.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

inline constexpr const char KQSpeechRecognizerClassName[] = "KQSpeechRecognizer";

class KQSpeechRecognizer : public KQObject {
    KQ_CLASS(KQSpeechRecognizer, KQObject)

public:
    using LocalesCompletion = std::function<void(std::optional<std::vector<std::string>> locales, KQErrorRef error)>;
    static std::shared_ptr<KQSpeechRecognizer> init();
    void fetchSupportedForcedOfflineLocalesWithCompletion(LocalesCompletion completion);

protected:
    KQSpeechRecognizer() = default;
};

// The offline locales of the speech recogniser found by name; none (and no error) without one.
void KQSpeechFetchSupportedForcedOfflineLocales(KQSpeechRecognizer::LocalesCompletion completion);

struct KQSpeechRecognizerTesting {
    static void setSupportedForcedOfflineLocales(std::optional<std::vector<std::string>> locales);
    static void setNextError(KQErrorRef error);
    // Absent: the look-up by name finds nothing.
    static void setInstalled(bool installed);
    static void reset();
};
