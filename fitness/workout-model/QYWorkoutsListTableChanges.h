#pragma once

// What the workouts table must change to go from the months and rows it
// shows to the provider's new ones, and which month lies at the top of the
// visible area. A month that turns empty or non-empty is reloaded as a
// whole section; sections come and go only with their months. Section and
// row numbers are plain positions (deletions in old ones).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/ui/UXTableView.h"

struct QYWorkoutsListTableChanges {
    std::vector<int64_t> deletedSections;   // middle animation
    std::vector<UXIndexPath> deletedRows;   // top animation
    std::vector<int64_t> insertedSections;  // middle animation
    std::vector<UXIndexPath> insertedRows;  // top animation
    std::vector<int64_t> reloadedSections;  // top animation, one at a time
    // New section numbers whose headers show fresh counts; after the batch
    // when sections came or went, else inside it.
    std::vector<int64_t> headersToRefresh;
    bool refreshHeadersAfterBatch = false;
};

QYWorkoutsListTableChanges QYWorkoutsListTableChangesBetween(const std::vector<QYDateKey>& oldMonths,
                                                             const std::unordered_map<QYDateKey, QYWorkoutList>& oldRows,
                                                             const std::vector<QYDateKey>& newMonths,
                                                             const std::unordered_map<QYDateKey, QYWorkoutList>& newRows);

// The last section whose top offset is not below `y`; a run of equal
// offsets (empty sections) counts as one. 0 without offsets.
int64_t QYWorkoutsListSectionAtOffset(const std::vector<double>& sectionTops, double y);
