#pragma once

// A row of award badges that scrolls sideways, for screens outside the
// awards tab (a day of the history, a friend's detail); a tap is reported
// with the badge cell. This header leaves the collection view toolkit out so
// that table cells can host the row (the two toolkits name their index paths
// alike): the badge cell's view and badge frame are reached through the two
// functions below.

#include <memory>
#include <vector>

#include "platform/kits/achievements/QAUIAchievements.h"
#include "platform/ui/UXView.h"

class QYAchievementCollectionViewCell;
class QYHorizontalScrollingAchievementsDataSource;
class QYHorizontalScrollingAchievementsView;
class UXCollectionView;
class UXCollectionViewFlowLayout;

// The strip's badge side: 274 ÷ 3 points on screens taller than 667 points,
// else 79; read once per process.
double AchievementThumbnailSide();

std::shared_ptr<UXView> QYAchievementCollectionViewCellView(const std::shared_ptr<QYAchievementCollectionViewCell>& cell);
// The badge's rectangle in the cell's coordinates.
GRRect QYAchievementCollectionViewCellBadgeFrame(const QYAchievementCollectionViewCell& cell);

class QYHorizontalScrollingAchievementsViewDelegate {
public:
    virtual ~QYHorizontalScrollingAchievementsViewDelegate() = default;
    virtual void achievementsViewDidTapAchievementCell(QYHorizontalScrollingAchievementsView& view, const JEHAchievementRef& achievement,
                                                       const std::shared_ptr<QYAchievementCollectionViewCell>& cell) = 0;
};

class QYHorizontalScrollingAchievementsView : public UXView {
    KQ_CLASS(QYHorizontalScrollingAchievementsView, UXView)

public:
    static std::shared_ptr<QYHorizontalScrollingAchievementsView> initWithFrameBadgeImageFactory(
        GRRect frame, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory);
    // A strip needs its factory.
    static std::shared_ptr<QYHorizontalScrollingAchievementsView> initWithFrame(GRRect) { return nullptr; }
    static std::shared_ptr<QYHorizontalScrollingAchievementsView> initWithCoder(const void*) { return nullptr; }

    // The same array object again changes nothing (the scroll position stays).
    void setAchievements(std::shared_ptr<const std::vector<JEHAchievementRef>> achievements);
    const std::shared_ptr<const std::vector<JEHAchievementRef>>& achievements() const { return achievements_; }
    UXEdgeInsets scrollViewContentInset() const { return scrollViewContentInset_; }
    void setScrollViewContentInset(UXEdgeInsets insets);
    std::shared_ptr<QYHorizontalScrollingAchievementsViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QYHorizontalScrollingAchievementsViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool hasVisibleAchievements() const;
    void layoutSubviews() override;
    std::shared_ptr<UXCollectionViewFlowLayout> _createLayout() const;

    const std::shared_ptr<UXCollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<QYHorizontalScrollingAchievementsDataSource>& dataSource() const { return dataSource_; }
    const std::shared_ptr<QAUIBadgeImageFactory>& imageFactory() const { return imageFactory_; }
    // A finger on the badge at `item`, for hosts' tests; its cell, laid out.
    void _selectItem(int64_t item);
    std::shared_ptr<QYAchievementCollectionViewCell> _cellForItem(int64_t item);

protected:
    QYHorizontalScrollingAchievementsView() = default;

private:
    std::shared_ptr<UXCollectionView> collectionView_;
    std::shared_ptr<QYHorizontalScrollingAchievementsDataSource> dataSource_;
    std::shared_ptr<QAUIBadgeImageFactory> imageFactory_;
    std::shared_ptr<const std::vector<JEHAchievementRef>> achievements_;
    UXEdgeInsets scrollViewContentInset_{};
    std::weak_ptr<QYHorizontalScrollingAchievementsViewDelegate> delegate_;
};
