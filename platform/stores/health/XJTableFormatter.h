#pragma once

// Plain-text tables of the health framework's diagnostics: columns padded to
// their widest cell and set apart by two blanks; with titles, a title row and
// a rule of hyphens first. Every row ends in a line feed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"

struct XJCodableCondensedWorkout {
    KQUUID uuid;
    KQDate startDate;
    KQDate endDate;
    int64_t activityType = 0;
    int64_t condensedSampleCount = 0;
};

struct XJCodableCondensedWorkoutCollection {
    std::vector<XJCodableCondensedWorkout> workouts;
};

class XJTableFormatter : public KQObject {
    KQ_CLASS(XJTableFormatter, KQObject)

public:
    // No titles: no title row.
    static std::shared_ptr<XJTableFormatter> initWithColumnTitles(std::optional<std::vector<std::string>> titles);
    // The columns of condensed workouts: "UUID", "Start", "End", "Activity Type", "Samples".
    static std::shared_ptr<XJTableFormatter> formatterForCodableCondensedWorkouts();

    void appendRow(std::vector<std::string> row);
    void appendWorkout(const XJCodableCondensedWorkout& workout);
    std::string formattedTable() const;

protected:
    XJTableFormatter() = default;

private:
    std::optional<std::vector<std::string>> titles_;
    std::vector<std::vector<std::string>> rows_;
};
