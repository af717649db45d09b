#pragma once

// A diff of two row lists by row identity (the identifier): which rows were
// inserted (operation 1), removed (4) and, when the caller says a kept row
// changed in place, reloaded (2). A list takes the whole diff as one batch.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/settingskit/XTSpecifier.h"

class XTListController;

enum class XTSpecifierUpdateOperation : int64_t { Insert = 1, Reload = 2, Remove = 4 };

struct XTSpecifierUpdate {
    XTSpecifierUpdateOperation operation;
    XTSpecifierRef specifier;
    // In the old list for removals and reloads, in the new list for insertions.
    int64_t index;
};

class XTSpecifierUpdates : public KQObject {
    KQ_CLASS(XTSpecifierUpdates, KQObject)

public:
    // Whether a kept row (old, new) must be redrawn.
    using ChangedInPlace = std::function<bool(const XTSpecifierRef& before, const XTSpecifierRef& after)>;

    static std::shared_ptr<XTSpecifierUpdates> updatesWithSpecifiers(std::vector<XTSpecifierRef> specifiers);
    // Diffs the current rows against `specifiers`, which become the current rows.
    void replaceAllSpecifiersWithSpecifiers(const std::vector<XTSpecifierRef>& specifiers, const ChangedInPlace& changed = nullptr);

    const std::vector<XTSpecifierUpdate>& updates() const { return updates_; }
    std::vector<XTSpecifierRef> specifiersForOperation(XTSpecifierUpdateOperation operation) const;
    const std::vector<XTSpecifierRef>& currentSpecifiers() const { return current_; }
    // The list shows the current rows, in one table batch.
    void applyToListControllerAnimated(XTListController& list, bool animated) const;

protected:
    XTSpecifierUpdates() = default;

private:
    std::vector<XTSpecifierRef> current_;
    std::vector<XTSpecifierUpdate> updates_;
};
