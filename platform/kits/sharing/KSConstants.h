#pragma once

// The activity sharing framework: so far the competitions' template source
// and their light gold colour.

#include "platform/ui/UXColor.h"

inline constexpr const char kKSCompetitionsAchievementTemplateSourceIdentifier[] = "Competitions";

UXColorRef KSLightCompetitionGoldColor();
