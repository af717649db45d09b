/*
 * Feeds the strip's collection view from a fixed array of awards and draws each one as a badge.
 * The data source hands a dequeued cell its image factory and then its award, and setting the
 * award renders the image. Item sizes and section insets are answered here too, while a selection
 * goes out through a block along with the tapped cell. The array never changes within one data
 * source: new awards mean a new data source.
 */
#pragma once

// The award strip's data source and flow-layout answers, and its badge cell
// (one thumbnail, rendered at the strip side when the award is set).

#include <functional>
#include <memory>
#include <vector>

#include "fitness/awards/QYHorizontalScrollingAchievementsView.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"

inline constexpr const char QYAchievementCollectionViewCellReuseIdentifier[] = "QYAchievementCollectionViewCellReuseIdentifier";

// Build it through initWithFrame or init: they create the image view, which badgeFrame and the
// layout use without a null check.
class QYAchievementCollectionViewCell : public UXCollectionViewCell {
    KQ_CLASS(QYAchievementCollectionViewCell, UXCollectionViewCell)

public:
    static std::shared_ptr<QYAchievementCollectionViewCell> initWithFrame(GRRect frame);
    static std::shared_ptr<QYAchievementCollectionViewCell> init() { return initWithFrame({}); }

    const std::shared_ptr<QAUIBadgeImageFactory>& imageFactory() const { return imageFactory_; }
    // Set this before setAchievement, which renders at once with the factory held then. Changing
    // the factory alone does not redraw the badge.
    void setImageFactory(std::shared_ptr<QAUIBadgeImageFactory> factory) { imageFactory_ = std::move(factory); }
    const std::shared_ptr<UXImageView>& imageView() const { return imageView_; }
    const JEHAchievementRef& achievement() const { return achievement_; }
    void setAchievement(JEHAchievementRef achievement);
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;
    // Clears the image only; achievement() keeps returning the last award until the next
    // setAchievement.
    void prepareForReuse() override;
    GRRect badgeFrame() const { return imageView_->frame(); }

protected:
    QYAchievementCollectionViewCell() = default;

private:
    void _createAndAddSubviews();
    std::shared_ptr<QAUIBadgeImageFactory> imageFactory_;
    std::shared_ptr<UXImageView> imageView_;
    JEHAchievementRef achievement_;
};

// The owner must keep this object for as long as the strip shows awards; the strip view does so in
// its dataSource_ member.
class QYHorizontalScrollingAchievementsDataSource : public KQObject,
                                                    public UXCollectionViewDataSource,
                                                    public UXCollectionViewDelegateFlowLayout,
                                                    public UXCollectionViewDelegate {
    KQ_CLASS(QYHorizontalScrollingAchievementsDataSource, KQObject)

public:
    using SelectedBlock = std::function<void(const JEHAchievementRef& achievement, const std::shared_ptr<QYAchievementCollectionViewCell>& cell)>;
    // Registers the badge cell and becomes the view's data source and delegate.
    static std::shared_ptr<QYHorizontalScrollingAchievementsDataSource> initWithCollectionViewAchievementsImageFactory(
        std::shared_ptr<UXCollectionView> collectionView, std::shared_ptr<const std::vector<JEHAchievementRef>> achievements,
        std::shared_ptr<QAUIBadgeImageFactory> imageFactory);
    // Returns null because a data source cannot work without a collection view.
    static std::shared_ptr<QYHorizontalScrollingAchievementsDataSource> init() { return nullptr; }

    const std::shared_ptr<const std::vector<JEHAchievementRef>>& achievements() const { return achievements_; }
    UXEdgeInsets edgeInsets() const { return edgeInsets_; }
    // Also invalidates the layout, so new insets take effect without a reload.
    void setEdgeInsets(UXEdgeInsets insets);
    // Replaces any earlier block; with none set, selections are ignored.
    void setAchievementSelectedBlock(SelectedBlock block) { achievementSelectedBlock_ = std::move(block); }

    int64_t numberOfSectionsInCollectionView(UXCollectionView& view) override;
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) override;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) override;
    GRSize collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView& view, UXCollectionViewFlowLayout& layout, UXIndexPath path) override;
    // The same insets apply to every section. This short form needs no view or layout, and the
    // toolkit's override below defers to it.
    UXEdgeInsets collectionViewLayoutInsetForSectionAtIndex(int64_t section) const { return (void)section, edgeInsets_; }
    UXEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        return collectionViewLayoutInsetForSectionAtIndex(section);
    }
    void collectionViewDidSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) override;

protected:
    QYHorizontalScrollingAchievementsDataSource() = default;

private:
    // Weak, so the data source does not keep its view alive; setEdgeInsets copes with a view that
    // is gone.
    std::weak_ptr<UXCollectionView> collectionView_;
    // Not null after creation: a null array is replaced by an empty one, so the size checks need
    // no null test.
    std::shared_ptr<const std::vector<JEHAchievementRef>> achievements_;
    std::shared_ptr<QAUIBadgeImageFactory> imageFactory_;
    SelectedBlock achievementSelectedBlock_;
    UXEdgeInsets edgeInsets_{};
};
