/*
 * Compares two snapshots of months and workouts and returns the edits that lead from one to the
 * other, without touching a table. It first finds months whose list flips between empty and
 * filled, then takes out those that vanish or appear as whole sections, and works out single rows
 * for months filled on both sides. The passes share the set of flipped sections, so their order
 * matters. A separate search turns a scroll offset into a section number.
 */
#include "fitness/workout-model/QYWorkoutsListTableChanges.h"

#include <algorithm>
#include <set>

namespace {

// The pointer leads into the caller's map and is null for a month without an entry, so the map
// must not change while it is in use.
const QYWorkoutList* listOf(const std::unordered_map<QYDateKey, QYWorkoutList>& rows, const QYDateKey& month) {
    auto found = rows.find(month);
    return found == rows.end() ? nullptr : &found->second;
}

bool isEmpty(const QYWorkoutList* list) { return !list || list->empty(); }

// The pointer comparison comes first, so two nulls match; `isEqual` runs only when both sides are
// non-null.
bool contains(const std::vector<XJWorkoutRef>& list, const XJWorkoutRef& workout) {
    return std::any_of(list.begin(), list.end(), [&](const XJWorkoutRef& other) {
        return other == workout || (other && workout && other->isEqual(*workout));
    });
}

}  // namespace

QYWorkoutsListTableChanges QYWorkoutsListTableChangesBetween(const std::vector<QYDateKey>& oldMonths,
                                                             const std::unordered_map<QYDateKey, QYWorkoutList>& oldRows,
                                                             const std::vector<QYDateKey>& newMonths,
                                                             const std::unordered_map<QYDateKey, QYWorkoutList>& newRows) {
    QYWorkoutsListTableChanges changes;
    const auto oldCount = int64_t(oldMonths.size()), newCount = int64_t(newMonths.size());
    auto inMonths = [](const std::vector<QYDateKey>& months, const QYDateKey& month) {
        return std::find(months.begin(), months.end(), month) != months.end();
    };

    // Holds old section numbers, in ascending order because it is a set.
    std::set<int64_t> emptinessChanged;
    for (int64_t i = 0; i < oldCount; ++i) {
        bool wasEmpty = isEmpty(listOf(oldRows, oldMonths[size_t(i)]));
        bool nowEmpty = isEmpty(listOf(newRows, oldMonths[size_t(i)]));
        if (wasEmpty != nowEmpty) emptinessChanged.insert(i);
    }
    bool structural = false;
    for (int64_t i = 0; i < oldCount; ++i) {
        if (inMonths(newMonths, oldMonths[size_t(i)])) continue;
        changes.deletedSections.push_back(i);
        // A vanished month that had rows also counts as flipped; without this it would be both
        // deleted and reloaded.
        emptinessChanged.erase(i);
        structural = true;
    }

    // Rows of months shown before and after, in the old month at that number.
    const int64_t shared = std::min(oldCount, newCount);
    std::vector<std::vector<XJWorkoutRef>> deletedBySection(size_t(std::max<int64_t>(shared, 0)));
    for (int64_t s = 0; s < shared; ++s) {
        const auto& month = oldMonths[size_t(s)];
        const auto* now = listOf(newRows, month);
        const auto* before = listOf(oldRows, month);
        // A flipped section is reloaded whole, so listing its rows as well would edit them twice.
        if (isEmpty(now) || !before || emptinessChanged.count(s)) continue;
        for (size_t row = 0; row < before->size(); ++row) {
            if (contains(*now, (*before)[row])) continue;
            changes.deletedRows.push_back(UXIndexPath::indexPathForRowInSection(int64_t(row), s));
            deletedBySection[size_t(s)].push_back((*before)[row]);
        }
    }
    for (int64_t i = 0; i < newCount; ++i) {
        if (inMonths(oldMonths, newMonths[size_t(i)])) continue;
        changes.insertedSections.push_back(i);
        emptinessChanged.erase(i);
        structural = true;
    }
    for (int64_t s = 0; s < shared; ++s) {
        const auto& month = oldMonths[size_t(s)];
        const auto* before = listOf(oldRows, month);
        const auto* now = listOf(newRows, month);
        if (isEmpty(before) || !now) continue;
        // Rows that survive the deletions. With A, B, C before and B, C, D now, row 0 is deleted,
        // B and C are kept, and D is inserted at row 2 of the new list.
        std::vector<XJWorkoutRef> kept;
        for (const auto& workout : *before)
            if (!contains(deletedBySection[size_t(s)], workout)) kept.push_back(workout);
        for (size_t row = 0; row < now->size(); ++row)
            if (!contains(kept, (*now)[row])) changes.insertedRows.push_back(UXIndexPath::indexPathForRowInSection(int64_t(row), s));
    }
    changes.reloadedSections.assign(emptinessChanged.begin(), emptinessChanged.end());
    // Reloaded sections are left out because their reload brings a new header anyway.
    for (int64_t i = 0; i < newCount; ++i)
        if (!emptinessChanged.count(i)) changes.headersToRefresh.push_back(i);
    changes.refreshHeadersAfterBatch = structural;
    return changes;
}

int64_t QYWorkoutsListSectionAtOffset(const std::vector<double>& sectionTops, double y) {
    if (sectionTops.empty()) return 0;
    // With tops 0, 100, 100, 250, an offset of 100 passes both equal tops and stops at 250, giving
    // section 2. The inequality test matters for a leading run: with tops 0, 0, 80 and offset -5,
    // it skips the first pair and gives section 1.
    for (size_t i = 1; i < sectionTops.size(); ++i)
        if (sectionTops[i] > y && sectionTops[i] != sectionTops[i - 1]) return int64_t(i - 1);
    return int64_t(sectionTops.size() - 1);
}
