#include "companion/internal/ZEBInternalUserStudyDataManager.h"

#include <array>

#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(ZEBInternalUserStudyDataManager)
KQ_REGISTER_CLASS(ZEBSparwellUserStudyController)

namespace {

constexpr std::array<ZEBSparwellUserStudyController::Phase, ZEBSparwellUserStudyController::kPhaseCount> kPhases{{
    {"Left-Right", "LEFT_RIGHT", 0, 0},
    {"Left-Left", "LEFT_LEFT", 0, 1},
    {"Hold-Left-Right", "HOLD_LEFT_RIGHT", 2, 0},
    {"Hold-Left-Left", "HOLD_LEFT_LEFT", 2, 1},
    {"Right-Right", "RIGHT_RIGHT", 1, 0},
    {"Right-Left", "RIGHT_LEFT", 1, 1},
    {"Hold-Right-Right", "HOLD_RIGHT_RIGHT", 3, 0},
    {"Hold-Right-Left", "HOLD_RIGHT_LEFT", 3, 1},
    {"Table-Right", "TABLE_RIGHT", 4, 0},
    {"Table-Left", "TABLE_LEFT", 4, 1},
}};

}  // namespace

std::shared_ptr<ZEBInternalUserStudyDataManager> ZEBInternalUserStudyDataManager::sharedManager() {
    return KQShared<ZEBInternalUserStudyDataManager>::get(
        [] { return std::shared_ptr<ZEBInternalUserStudyDataManager>(new ZEBInternalUserStudyDataManager()); });
}

std::shared_ptr<ZEBSparwellUserStudyController> ZEBSparwellUserStudyController::sharedController() {
    return KQShared<ZEBSparwellUserStudyController>::get([] {
        auto controller = std::shared_ptr<ZEBSparwellUserStudyController>(new ZEBSparwellUserStudyController());
        controller->startNewUserStudy();
        return controller;
    });
}

const ZEBSparwellUserStudyController::Phase* ZEBSparwellUserStudyController::phase(int64_t phase) {
    if (phase < 0 || phase >= kPhaseCount) return nullptr;
    return &kPhases[size_t(phase)];
}

void ZEBSparwellUserStudyController::startNewUserStudy() {
    orientation_ = 0;
    overrideWristAndCrownChoices();
}

bool ZEBSparwellUserStudyController::continueUserStudyPhase() {
    ++orientation_;
    if (ZEBIsWristOnlyUserStudy()) {
        if (orientation_ == 2 || orientation_ == 3) orientation_ = 4;
        else if (orientation_ == 6 || orientation_ == 7) orientation_ = 10;
    }
    overrideWristAndCrownChoices();
    return orientation_ < kPhaseCount;
}

void ZEBSparwellUserStudyController::overrideWristAndCrownChoices() {
    const Phase* current = phase(orientation_);
    auto record = ZEBInternalUserStudyDataManager::sharedManager();
    record->setCrownChoice(current ? current->crownChoice : -1);
    record->setWristChoice(current ? current->wristChoice : -1);
}
