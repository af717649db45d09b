#include "platform/kits/sharing/KSConstants.h"

UXColorRef KSLightCompetitionGoldColor() {
    static const UXColorRef gold = UXColor::colorWithRedGreenBlueAlpha(1.0, 0.8, 0.35, 1.0);
    return gold;
}
