#pragma once

// A backup's row: its name, a description of the watch (case size, case
// material, date) and the size on the right.

#include <memory>

#include "platform/settingskit/XTStorageReporting.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"

class JXUsageTableViewCell : public XTUsageBundleCell {
    KQ_CLASS(JXUsageTableViewCell, XTUsageBundleCell)

public:
    static std::shared_ptr<JXUsageTableViewCell> init();

    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;
    void prepareForReuse() override;

    const std::shared_ptr<UXLabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<UXLabel>& detailTextLabel() const { return detailTextLabel_; }
    const std::shared_ptr<UXLabel>& sizeLabel() const { return sizeLabel_; }
    // Replaces the name's vertical position (its last baseline on the middle
    // while there is a description, else its own middle) and its leading edge.
    void updateConstraints() override;
    const UXLayoutConstraintRef& textBottomConstraint() const { return textBottomConstraint_; }
    const UXLayoutConstraintRef& textLeadingConstraint() const { return textLeadingConstraint_; }

protected:
    JXUsageTableViewCell() = default;

private:
    UXLayoutConstraintRef textBottomConstraint_;
    UXLayoutConstraintRef textLeadingConstraint_;
    std::shared_ptr<UXLabel> textLabel_;
    std::shared_ptr<UXLabel> detailTextLabel_;
    std::shared_ptr<UXLabel> sizeLabel_;
};
