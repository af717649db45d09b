#pragma once

// The Recents list's row: caller name, subtitle with an optional line
// badge, the count of merged calls, the relative date and the call-type
// glyph, in a standard arrangement and a large-text one for the
// accessibility text sizes. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "phone/Ringset/Recents/PHRecentsItem.h"
#include "platform/kits/telephonyviews/KJBadgeView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXDateLabel.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXTableView.h"

class XNRecentsTableViewCell : public UXTableViewCell {
    KQ_CLASS(XNRecentsTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<XNRecentsTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                               std::string reuseIdentifier);
    static std::shared_ptr<XNRecentsTableViewCell> init();
    ~XNRecentsTableViewCell() override;

    static constexpr double marginWidth = 34;
    static constexpr double editingMarginWidth = 84;
    static constexpr double minimumRowHeight = 60;
    // One dictionary for every cell's visual formats.
    static const std::map<std::string, double>& allMetrics();

    const std::shared_ptr<PHRecentsItem>& item() const { return item_; }
    void setItem(const std::shared_ptr<PHRecentsItem>& item);

    const std::shared_ptr<UXLabel>& callerNameLabel() const { return callerNameLabel_; }
    const std::shared_ptr<UXLabel>& callerLabelLabel() const { return callerLabelLabel_; }
    const std::shared_ptr<UXLabel>& callerCountLabel() const { return callerCountLabel_; }
    const std::shared_ptr<UXDateLabel>& callerDateLabel() const { return callerDateLabel_; }
    const std::shared_ptr<UXImageView>& callTypeIconView() const { return callTypeIconView_; }
    const std::shared_ptr<UXStackView>& stackView() const { return stackView_; }
    const std::shared_ptr<KJBadgeView>& badgeView() const { return badgeView_; }
    bool accessibilityConstraintsEnabled() const { return accessibilityConstraintsEnabled_; }

    void setEditingAnimated(bool editing, bool animated) override;
    // A text-size change: the arrangement follows whether the size is an accessibility one, and the
    // fonts and constants are set again.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    void tintColorDidChange();
    void setTableViewMarginWidth(double width, bool animated);

    // The constraints, for tests.
    struct Constraints {
        UXLayoutConstraintRef top, bottom, dateTrailing, countTrailing, dateY, label, labelCount, countBaseline,
            nameTrailing, iconY, iconX, nameLeftAlign, labelLeftAlign, dateLeftAlign;
        std::vector<UXLayoutConstraintRef> nameCountDateVisual, labelDateVisual;
    };
    const Constraints& constraints() const { return constraints_; }

protected:
    XNRecentsTableViewCell() = default;
    void commonInit();

private:
    KQObserverToken tintObserver_;
    void _updateTextColor();
    void _updateFonts();
    void _updateCallerCountFont();
    void _buildConstraints();
    void _updateConstraints();
    void setConstraintsForConfiguration(bool accessibility);
    void resetEditingConstants();

    std::shared_ptr<PHRecentsItem> item_;
    std::shared_ptr<UXLabel> callerNameLabel_, callerLabelLabel_, callerCountLabel_;
    std::shared_ptr<UXDateLabel> callerDateLabel_;
    std::shared_ptr<UXImageView> callTypeIconView_;
    std::shared_ptr<UXStackView> stackView_;
    std::shared_ptr<KJBadgeView> badgeView_;
    bool accessibilityConstraintsEnabled_ = false;
    bool builtConstraints_ = false;
    Constraints constraints_;
    std::map<std::string, std::shared_ptr<UXView>> allViewsDictionary_;
};
