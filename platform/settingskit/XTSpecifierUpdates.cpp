/*
 * Diffs two row lists through a longest-common-subsequence table and replays the result onto a
 * list. An updates object starts with the rows being shown; replaceAllSpecifiersWithSpecifiers
 * records what changes and adopts the new rows, and applyToListControllerAnimated hands them to
 * the list. A new diff discards the previous one's records, so updates_ describes only the latest
 * step.
 */
#include "platform/settingskit/XTSpecifierUpdates.h"

#include <algorithm>

#include "platform/settingskit/XTListController.h"

KQ_REGISTER_CLASS(XTSpecifierUpdates)

std::shared_ptr<XTSpecifierUpdates> XTSpecifierUpdates::updatesWithSpecifiers(std::vector<XTSpecifierRef> specifiers) {
    auto updates = std::shared_ptr<XTSpecifierUpdates>(new XTSpecifierUpdates());
    updates->current_ = std::move(specifiers);
    return updates;
}

void XTSpecifierUpdates::replaceAllSpecifiersWithSpecifiers(const std::vector<XTSpecifierRef>& now, const ChangedInPlace& changed) {
    const auto& old = current_;
    const size_t n = old.size(), m = now.size();
    auto same = [](const XTSpecifierRef& a, const XTSpecifierRef& b) {
        return a == b || (a && b && a->isGroup() == b->isGroup() && a->identifier() == b->identifier());
    };
    // Longest common run of identities, so that a moved row is one removal and one insertion.
    std::vector<std::vector<uint32_t>> common(n + 1, std::vector<uint32_t>(m + 1, 0));
    // common[i][j] is the length of the longest match between old[i..] and now[j..], so filling
    // runs backwards from the zero borders.
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = same(old[i], now[j]) ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    updates_.clear();
    std::vector<XTSpecifierUpdate> inserted;
    size_t i = 0, j = 0;
    // Old A B C against new B C A: skipping A keeps 2 matches, inserting B keeps 1, so A is
    // removed at 0 and inserted at 2.
    while (i < n || j < m) {
        if (i < n && j < m && same(old[i], now[j])) {
            if (changed && changed(old[i], now[j]))
                updates_.push_back({XTSpecifierUpdateOperation::Reload, now[j], int64_t(i)});
            ++i, ++j;
        } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
            inserted.push_back({XTSpecifierUpdateOperation::Insert, now[j], int64_t(j)});
            ++j;
        } else {
            updates_.push_back({XTSpecifierUpdateOperation::Remove, old[i], int64_t(i)});
            ++i;
        }
    }
    updates_.insert(updates_.end(), inserted.begin(), inserted.end());
    // Assigned last because old refers to current_ throughout the walk.
    current_ = now;
}

std::vector<XTSpecifierRef> XTSpecifierUpdates::specifiersForOperation(XTSpecifierUpdateOperation operation) const {
    std::vector<XTSpecifierRef> rows;
    for (const auto& update : updates_)
        if (update.operation == operation) rows.push_back(update.specifier);
    return rows;
}

void XTSpecifierUpdates::applyToListControllerAnimated(XTListController& list, bool animated) const {
    // Reload records carry the new row objects, so the list takes the new rows first.
    list.replaceAllSpecifiersAnimated(current_, animated);
    for (const auto& row : specifiersForOperation(XTSpecifierUpdateOperation::Reload)) list.reloadSpecifierAnimated(row, animated);
}
