#pragma once

// The wrist-detection study's record of one scan, shared by the setup pages
// that fill it: the placement reported (or prescribed by the study phase),
// the placement the detector saw and its confidence. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/core/KQObject.h"

class ZEBInternalUserStudyDataManager : public KQObject {
    KQ_CLASS(ZEBInternalUserStudyDataManager, KQObject)

public:
    static std::shared_ptr<ZEBInternalUserStudyDataManager> sharedManager();

    // 0 crown on the right, 1 on the left; -1 not set.
    int64_t crownChoice() const { return crownChoice_; }
    void setCrownChoice(int64_t choice) { crownChoice_ = choice; }
    // 0 left wrist, 1 right wrist; during a camera user test also 2 (held left), 3 (held right), 4 (table); -1 not set.
    int64_t wristChoice() const { return wristChoice_; }
    void setWristChoice(int64_t choice) { wristChoice_ = choice; }
    uint64_t material() const { return material_; }
    void setMaterial(uint64_t material) { material_ = material; }
    uint64_t size() const { return size_; }
    void setSize(uint64_t size) { size_ = size; }
    // 0 right, 1 left.
    int64_t detectedCrownChoice() const { return detectedCrownChoice_; }
    void setDetectedCrownChoice(int64_t choice) { detectedCrownChoice_ = choice; }
    // 0 left wrist, 1 right wrist, 2 palm, 5 dock.
    int64_t detectedWristChoice() const { return detectedWristChoice_; }
    void setDetectedWristChoice(int64_t choice) { detectedWristChoice_ = choice; }
    double confidence() const { return confidence_; }
    void setConfidence(double confidence) { confidence_ = confidence; }

protected:
    ZEBInternalUserStudyDataManager() = default;

private:
    int64_t crownChoice_ = -1;
    int64_t wristChoice_ = -1;
    uint64_t material_ = 0;
    uint64_t size_ = 0;
    int64_t detectedCrownChoice_ = 0;
    int64_t detectedWristChoice_ = 0;
    double confidence_ = 0;
};

// The phases of a camera user test: each prescribes where the watch is and
// on which side its crown is. A wrist-only study runs the four wrist phases.
class ZEBSparwellUserStudyController : public KQObject {
    KQ_CLASS(ZEBSparwellUserStudyController, KQObject)

public:
    static constexpr int64_t kPhaseCount = 10;

    // Made on first use, which starts a new study.
    static std::shared_ptr<ZEBSparwellUserStudyController> sharedController();

    // The current phase, 0 to 9; 10 or more once the study is over.
    int64_t orientation() const { return orientation_; }
    void startNewUserStudy();
    // To the next phase; whether the study still has a phase to run.
    bool continueUserStudyPhase();
    // The phase's crown choice, then its wrist choice, into the shared record (-1, -1 outside the phases).
    void overrideWristAndCrownChoices();

    // The phase table: instruction image and text key, wrist and crown choices.
    struct Phase {
        const char* image;
        const char* textKey;
        int64_t wristChoice;
        int64_t crownChoice;
    };
    // None outside 0 to 9.
    static const Phase* phase(int64_t phase);

protected:
    ZEBSparwellUserStudyController() = default;

private:
    int64_t orientation_ = 0;
};
