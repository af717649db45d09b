#pragma once

// The dashboard card of one data type: on its category's gradient the
// type's icon and name, its latest value in large light digits with a
// smaller unit, and a context line, all read from a primary value source.
// Long names and values shrink together to fit the fixed 82-point height; at
// accessibility text sizes the card stacks them and grows, telling its
// delegate the new height. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "health/Models/Data/QVDashboardCellValueSources.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJGradientView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QVCurrentValueTableViewCell;

class QVCurrentValueTableViewCellDelegate {
public:
    virtual ~QVCurrentValueTableViewCellDelegate() = default;
    virtual void updateHeightForCell(double height, QVCurrentValueTableViewCell& cell) = 0;
};

class QVCurrentValueTableViewCell : public UXTableViewCell,
                                    public QVDashboardCellPrimaryValueSourceDelegate,
                                    public XJDateCacheObserver {
    KQ_CLASS(QVCurrentValueTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QVCurrentValueTableViewCell> initWithReuseIdentifierDateCacheDelegate(
        std::string reuseIdentifier, std::shared_ptr<XJDateCache> dateCache,
        const std::shared_ptr<QVCurrentValueTableViewCellDelegate>& delegate);
    ~QVCurrentValueTableViewCell() override;

    static double preferredHeight() { return 82; }
    const std::shared_ptr<QVDashboardCellPrimaryValueSource>& primaryValueSource() const { return source_; }
    // The source holds the cell as its weak delegate.
    void setPrimaryValueSource(const std::shared_ptr<QVDashboardCellPrimaryValueSource>& source);
    const XJDisplayCategoryRef& displayCategory() const { return displayCategory_; }
    void setDisplayCategory(XJDisplayCategoryRef category);
    uint64_t marginMode() const { return marginMode_; }
    void setMarginMode(uint64_t mode) {
        marginMode_ = mode;
        setNeedsLayout();
    }
    std::shared_ptr<QVCurrentValueTableViewCellDelegate> delegate() const { return delegate_.lock(); }

    GRSize sizeThatFits(GRSize size) const override;
    double calculatedContentHeightForLargeTextWithSize(GRSize size) const;
    void layoutSubviews() override;

    void primaryValueSourceDidUpdate(QVDashboardCellPrimaryValueSource& source) override;
    void dateCacheDidUpdateOnNotification(XJDateCache& cache, const std::string& notificationName) override;

    const std::shared_ptr<XJGradientView>& backgroundGradientView() const { return card_; }
    const std::shared_ptr<UXImageView>& categoryIcon() const { return icon_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return title_; }
    const std::shared_ptr<UXLabel>& currentValueLabel() const { return value_; }
    const std::shared_ptr<UXLabel>& contextLabel() const { return context_; }
    // The scale the last standard layout settled on.
    double lastFittingScale() const { return lastScale_; }

protected:
    QVCurrentValueTableViewCell() = default;

private:
    static bool _largeText();
    void _updateUI();
    void _updateTimeDependentUI();
    UXAttributedStringRef _titleLabelTextWithFontScaledBy(double scale) const;
    UXAttributedStringRef _currentValueTextWithFontScaledBy(double scale) const;
    std::optional<std::string> _contextLabelText() const;
    void _layoutCard();
    void _layoutSubviews();
    void _layoutSubviewsForLargeText();
    // Fits the value label to `width`, shrinking from scale 1 in steps of 0.05.
    void _adjustValueLabelSizeForLargeTextForWidth(UXLabel& value, double width) const;
    double _iconWidth() const { return icon_->image() ? 25 : 0; }
    double _iconGap() const { return icon_->image() ? 4 : 0; }

    std::shared_ptr<XJGradientView> card_;
    std::shared_ptr<UXImageView> icon_;
    std::shared_ptr<UXLabel> title_, value_, context_, measuring_;
    std::shared_ptr<XJDateCache> dateCache_;
    XJDisplayCategoryRef displayCategory_;
    std::weak_ptr<QVCurrentValueTableViewCellDelegate> delegate_;
    uint64_t marginMode_ = 0;
    std::shared_ptr<QVDashboardCellPrimaryValueSource> source_;
    KQObserverToken sizeObserver_;
    double lastScale_ = 1;
};
