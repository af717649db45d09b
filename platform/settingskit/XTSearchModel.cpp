/*
 * Keeps an in-memory log of root-row changes. The three public calls pass through record, which
 * appends the kind of change and the row's identifier, and records returns a copy made under the
 * same mutex.
 */
#include "platform/settingskit/XTSearchModel.h"

#include "platform/core/KQShared.h"

XTSearchModel& XTSearchModel::sharedInstance() {
    static XTSearchModel* model = [] {
        // Nothing here deletes the model, so the pointer held by the reset hook stays good for the
        // whole process.
        auto* made = new XTSearchModel();
        kq::detail::addTestResetHook([made] { made->clearRecords(); });
        return made;
    }();
    return *model;
}

void XTSearchModel::record(Change change, const XTSpecifierRef& specifier) {
    // A null row leaves no record.
    if (!specifier) return;
    std::lock_guard lock(mutex_);
    records_.push_back({change, specifier->identifier()});
}

void XTSearchModel::reloadRootSpecifier(const XTSpecifierRef& specifier) { record(Change::Reload, specifier); }
void XTSearchModel::addRootSpecifier(const XTSpecifierRef& specifier) { record(Change::Add, specifier); }
void XTSearchModel::removeRootSpecifier(const XTSpecifierRef& specifier) { record(Change::Remove, specifier); }

std::vector<XTSearchModel::Record> XTSearchModel::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

void XTSearchModel::clearRecords() {
    std::lock_guard lock(mutex_);
    records_.clear();
}
