/*
 * Declares a mutable progress record that starts with no phase, zero numbers and not done. Its
 * fields are independent: no setter adjusts another field, so whoever updates the progress must
 * keep them consistent.
 */
#pragma once
// How far an update's download and preparation are.

#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"

// These are the named phases, but the phase is stored as plain text and setPhase accepts other
// strings, so readers need a case for unknown ones.
inline constexpr const char* QWZProgressPhaseDownloading = "Downloading";
inline constexpr const char* QWZProgressPhaseStalled = "Stalled";
inline constexpr const char* QWZProgressPhaseWaitingForAdmissionControl = "WaitingForAdmissionControl";
inline constexpr const char* QWZProgressPhasePreparingUpdate = "PreparingUpdate";

class QWZProgress : public KQObject, public KQSecureCoding {
    KQ_CLASS(QWZProgress, KQObject)

public:
    static std::shared_ptr<QWZProgress> init();
    static std::shared_ptr<QWZProgress> initWithCoder(KQCoder& coder);
    // The time remaining travels as a 32-bit float.
    void encodeWithCoder(KQCoder& coder) const override;

    const std::optional<std::string>& phase() const { return phase_; }
    void setPhase(std::optional<std::string> v) { phase_ = std::move(v); }
    float portionComplete() const { return portionComplete_; }
    void setPortionComplete(float v) { portionComplete_ = v; }
    double estimatedTimeRemaining() const { return estimatedTimeRemaining_; }
    void setEstimatedTimeRemaining(double v) { estimatedTimeRemaining_ = v; }
    // This flag, not portionComplete, makes QWZManager report a download as finished; a portion of
    // 1 with the flag unset still counts as a progress change.
    bool isDone() const { return isDone_; }
    void setIsDone(bool v) { isDone_ = v; }

    // Made through an archive, so it can be nullptr on failure and carries only the coded fields.
    std::shared_ptr<QWZProgress> copyProgress() const;
    std::shared_ptr<KQObject> copy() const override { return copyProgress(); }
    std::string description() const override;

protected:
    QWZProgress() = default;

private:
    std::optional<std::string> phase_;
    float portionComplete_ = 0;
    double estimatedTimeRemaining_ = 0;
    bool isDone_ = false;
};
