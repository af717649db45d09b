#pragma once

// A title on the left and a count badge on the right, in front of the
// accessory. The badge view is in the hierarchy exactly while its text is
// not empty; reuse resets it to the zero badge. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXTableView.h"

// A pill (or a circle) around one content view, inset by its edge insets.
class _QVRoundedCornerView : public UXView {
    KQ_CLASS(_QVRoundedCornerView, UXView)

public:
    static std::shared_ptr<_QVRoundedCornerView> initWithContentView(std::shared_ptr<UXView> contentView);
    void layoutSubviews() override;
    const UXView::DirectionalEdgeInsets& edgeInsets() const { return edgeInsets_; }
    void setEdgeInsets(UXView::DirectionalEdgeInsets insets);
    const std::shared_ptr<UXView>& contentView() const { return contentView_; }

protected:
    _QVRoundedCornerView() = default;

private:
    UXView::DirectionalEdgeInsets edgeInsets_;
    std::shared_ptr<UXView> contentView_;
};

class QVBadgedTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVBadgedTableViewCell, UXTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "QVBadgedTableViewCell"; }
    static std::shared_ptr<QVBadgedTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                               std::string reuseIdentifier);

    // Nil stands for the zero badge.
    void setBadge(XJBadgeRef badge);
    const XJBadgeRef& badge() const { return badge_; }
    void setAccessoryType(UXTableViewCellAccessoryType type) override;
    void setAccessoryView(std::shared_ptr<UXView> view) override;
    void prepareForReuse() override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    // Run by the toolkit's constraints pass, which setBadge and the accessory setters ask for.
    void updateConstraints() override;

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& badgeLabel() const { return badgeLabel_; }
    const std::shared_ptr<_QVRoundedCornerView>& badgeView() const { return badgeView_; }
    const UXLayoutConstraintRef& badgeViewToAccessoryViewConstraint() const { return badgeViewToAccessoryViewConstraint_; }
    // Plain stores: the next constraints pass places what they hold.
    void setBadgeLabel(std::shared_ptr<UXLabel> label) { badgeLabel_ = std::move(label); }
    void setBadgeView(std::shared_ptr<_QVRoundedCornerView> view) { badgeView_ = std::move(view); }
    void setBadgeViewToAccessoryViewConstraint(UXLayoutConstraintRef constraint) {
        badgeViewToAccessoryViewConstraint_ = std::move(constraint);
    }

protected:
    QVBadgedTableViewCell() = default;
    void _initBadged(UXTableViewCellStyle style, std::string reuseIdentifier);
    void _setUpSubviews();
    void _setUpConstraints();
    void _setBadge(XJBadgeRef badge);
    void _makeBadgeConstraints();
    bool _shouldShowBadge() const;
    void _updateForCurrentSizeCategory() override;

private:
    std::shared_ptr<UXLabel> titleLabel_;
    XJBadgeRef badge_;
    std::shared_ptr<UXLabel> badgeLabel_;
    std::shared_ptr<_QVRoundedCornerView> badgeView_;
    UXLayoutConstraintRef badgeViewToAccessoryViewConstraint_;
    // Made with the badge view's placement; dropped when it leaves.
    std::vector<UXLayoutConstraintRef> badgeConstraints_;
};
