#include "platform/ui/UXTableAppearance.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXSideTable.h"
#include "platform/ui/UXTableView.h"

namespace {

template <typename Value>
kq::detail::UXSideTable<Value>& table() {
    static kq::detail::UXSideTable<Value> made;
    return made;
}

struct HyphenationFactor {
    double value = 0;
};

template <typename Value>
std::optional<Value> found(const KQObject& owner) {
    const Value* value = table<Value>().find(owner);
    return value ? std::optional<Value>(*value) : std::nullopt;
}

}  // namespace

void UXTableViewCellSetSeparators(const UXTableViewCell& cell, UXTableViewCellSeparators separators) {
    table<UXTableViewCellSeparators>().set(cell, separators);
}

std::optional<UXTableViewCellSeparators> UXTableViewCellSeparatorsOf(const UXTableViewCell& cell) {
    return found<UXTableViewCellSeparators>(cell);
}

void UXTableViewSetSeparatorInset(const UXTableView& tableView, UXEdgeInsets inset) { table<UXEdgeInsets>().set(tableView, inset); }

std::optional<UXEdgeInsets> UXTableViewSeparatorInset(const UXTableView& tableView) { return found<UXEdgeInsets>(tableView); }

void UXLabelSetHyphenationFactor(const UXLabel& label, double factor) {
    table<HyphenationFactor>().set(label, HyphenationFactor{std::isnan(factor) ? 0.0 : std::clamp(factor, 0.0, 1.0)});
}

double UXLabelHyphenationFactor(const UXLabel& label) { return found<HyphenationFactor>(label).value_or(HyphenationFactor{}).value; }
