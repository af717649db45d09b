#pragma once

// Test face of the achievements kit: builders of templates, earned instances
// and achievements; deliveries and errors on the running queries; the
// visibility evaluator's scripted answers.

#include <optional>
#include <string>
#include <vector>

#include "platform/kits/achievements/JEHQuery.h"

namespace JEHTesting {

struct AchievementFixture {
    std::string uniqueName;
    std::optional<std::string> section = std::string(JEHAchievementSectionActivity);
    uint64_t displayOrder = 0;
    std::string sourceName = JEHTemplateSourceIdentifierBuiltIn;
    int64_t earnLimit = 1;
    // Earned days, oldest first.
    std::vector<KQDateComponents> earnedDays{};
    // In the canonical unit (count when there is none); nil leaves them unset.
    std::optional<double> progress{}, goal{}, lastValue{};
    std::string canonicalUnit = "count";  // "" for none
    bool hasClientRequiredURLs = true;
    bool displaysEarnedInstanceCount = false;
    std::optional<KQDateComponents> availabilityStart{}, availabilityEnd{};
};
JEHAchievementRef makeAchievement(const AchievementFixture& fixture);
JEHEarnedInstanceRef makeEarnedInstance(const KQDateComponents& day, std::shared_ptr<const XJQuantity> value = nullptr);

// Queries executed on a store and not stopped, oldest first.
std::vector<JEHQueryRef> runningQueries();
void deliver(const JEHQueryRef& query, JEHQuery::Delivery kind, std::vector<JEHAchievementRef> achievements);
void fail(const JEHQueryRef& query, KQErrorRef error);

// A scripted visibility answer for one unique name; nil removes it.
void setVisibility(const std::string& uniqueName, std::optional<bool> visible);
void reset();

}  // namespace JEHTesting
