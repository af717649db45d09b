#pragma once

// A data-source row of the data sources page: icon and name, an "INACTIVE"
// line under the name when the source is not active (the pair centred where
// the name alone would be, the row taller by that line), and a checkmark
// that slides in at the leading edge while editing, ticked for active
// sources. Main thread.

#include <memory>
#include <string>

#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXTableView.h"

class QVDataProviderTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVDataProviderTableViewCell, UXTableViewCell)
public:
    static std::shared_ptr<QVDataProviderTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                    std::string reuseIdentifier);
    void setDisplayName(std::string name) { textLabel()->setText(std::move(name)); }
    void setIconImage(UXImageRef image) { imageView()->setImage(std::move(image)); }
    bool isActive() const { return active_; }
    void setActive(bool active) {
        active_ = active;
        setNeedsLayout();
    }
    GRSize iconSize();
    const UXLayoutConstraintRef& checkmarkLeadingConstraint() const { return checkmarkLeadingConstraint_; }
    void setCheckmarkLeadingConstraint(UXLayoutConstraintRef constraint) { checkmarkLeadingConstraint_ = std::move(constraint); }
    const std::shared_ptr<UXLabel>& inactiveLabel() const { return inactiveLabel_; }
    const std::shared_ptr<UXButton>& checkmarkButton() const { return checkmarkButton_; }
    const UXColorRef& inactiveColor();

    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    void setEditingAnimated(bool editing, bool animated) override;
    void prepareForReuse() override;

protected:
    QVDataProviderTableViewCell() = default;

private:
    void _setupUI();
    double _checkmarkWidth() const;

    std::shared_ptr<UXLabel> inactiveLabel_;
    double nameLeading_ = 0;  // where the last layout put the name
    std::shared_ptr<UXButton> checkmarkButton_;
    UXColorRef inactiveColor_;
    bool active_ = true;
    UXLayoutConstraintRef checkmarkLeadingConstraint_;
};
