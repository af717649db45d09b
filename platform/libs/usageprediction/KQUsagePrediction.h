#pragma once

// The usage-prediction service as its clients see it: the library at
// KQUsagePredictionLibraryPath (under the state root), opened once with
// immediate binding on first use, each symbol looked up by name. A missing
// library or symbol answers none; callers go on without it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char KQUsagePredictionLibraryPath[] =
    "/System/Share/PrivateLibraries/UsagePrediction.library/UsagePrediction";
inline constexpr const char KQUsagePredictionErrorDomain[] = "KQUsagePredictionErrorDomain";

struct ULComplicationBudget;

// The complication budget object.
class KQComplicationBudget : public KQObject {
    KQ_CLASS(KQComplicationBudget, KQObject)

public:
    // Nullptr when the library or the budget class is missing.
    static std::shared_ptr<KQComplicationBudget> initializeForAdmissionChecking(bool admissionChecking);
    ~KQComplicationBudget() override;

    // True when one more push of the app is admitted; a refusal may carry an error.
    bool admissionCheckOnComplicationForRemoteError(const std::string& bundleID, bool remote, KQErrorRef* error);
    int32_t remainingComplicationUserInfoTransfersForBundleID(const std::string& bundleID);
    void meteringStartedOnComplicationCostDictionaryOnDate(const std::string& bundleID, const KQDictionary& cost,
                                                           KQDate date);
    void meteringStoppedOnComplicationCostDictionaryOnDate(const std::string& bundleID, const KQDictionary& cost,
                                                           KQDate date);
    int32_t meteringCountForBundleID(const std::string& bundleID);

    std::string description() const override;

    // The library's entries (opaque).
    struct Entries;

protected:
    KQComplicationBudget() = default;

private:
    std::shared_ptr<const Entries> entries_;
    ULComplicationBudget* budget_ = nullptr;
};

class KQUsagePrediction {
public:
    // The push-limit reset notification's name; none without the library or its symbol.
    static std::optional<std::string> complicationPushLimitsResetNotificationName();
};

namespace KQUsagePredictionTesting {
// Links `libraryPath` (a built library) at KQUsagePredictionLibraryPath under the current root.
void installLibrary(const std::string& libraryPath);
// Forgets the opened library, so the next use opens it again.
void reset();
}  // namespace KQUsagePredictionTesting
