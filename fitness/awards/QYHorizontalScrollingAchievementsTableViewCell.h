/*
 * Declares the row that hosts the award strip in a table, and the interface through which it
 * reports taps. The row sits between two delegates: it is the strip's delegate, and it has one of
 * its own that receives the converted rectangle. Both links upward are weak, so whoever listens
 * must be owned elsewhere.
 */
#pragma once

// The day view's "AWARDS" row: a title, the sideways award strip under it
// and a hairline at the top; always 124 points tall. A tap is reported with
// the badge's rectangle, stretched to the badge's aspect ratio, in the
// cell's coordinates.

#include <memory>
#include <vector>

#include "fitness/awards/QYHorizontalScrollingAchievementsView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

// Declared early because the delegate interface names the class before its definition.
class QYHorizontalScrollingAchievementsTableViewCell;

// The height sizeThatFits answers with; the title and strip metrics in layoutSubviews have to fit
// within it.
inline constexpr double QYHorizontalScrollingAchievementsTableViewCellHeight = 124;

class QYHorizontalScrollingAchievementsTableViewCellDelegate {
public:
    virtual ~QYHorizontalScrollingAchievementsTableViewCellDelegate() = default;
    // The sub cell is never null here, since the row drops taps that come without one.
    virtual void achievementsCellDidTapAchievementSubCellFrameInQYHorizontalScrollingAchievementsTableViewCellCoordinates(
        QYHorizontalScrollingAchievementsTableViewCell& cell, const JEHAchievementRef& achievement,
        const std::shared_ptr<QYAchievementCollectionViewCell>& subCell, GRRect frame) = 0;
};

class QYHorizontalScrollingAchievementsTableViewCell : public UXTableViewCell, public QYHorizontalScrollingAchievementsViewDelegate {
    KQ_CLASS(QYHorizontalScrollingAchievementsTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QYHorizontalScrollingAchievementsTableViewCell> initWithFrameBadgeImageFactory(
        GRRect frame, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory);

    void setAchievements(std::shared_ptr<const std::vector<JEHAchievementRef>> achievements);
    // Relies on the strip view that initWithFrameBadgeImageFactory creates; there is no null
    // check.
    bool hasVisibleAchievements() const { return achievementsView_->hasVisibleAchievements(); }
    // Keeps the offered width and ignores the offered height, so an empty strip asks for as much
    // room as a full one.
    GRSize sizeThatFits(GRSize size) const override { return {size.width, QYHorizontalScrollingAchievementsTableViewCellHeight}; }
    void layoutSubviews() override;
    // Returns a strong pointer that holds the delegate during a call, or null when none is set or
    // it has gone.
    std::shared_ptr<QYHorizontalScrollingAchievementsTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QYHorizontalScrollingAchievementsTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
    void achievementsViewDidTapAchievementCell(QYHorizontalScrollingAchievementsView& view, const JEHAchievementRef& achievement,
                                               const std::shared_ptr<QYAchievementCollectionViewCell>& cell) override;

    const std::shared_ptr<UXView>& topDivider() const { return topDivider_; }
    const std::shared_ptr<QYHorizontalScrollingAchievementsView>& achievementsView() const { return achievementsView_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }

protected:
    QYHorizontalScrollingAchievementsTableViewCell() = default;

private:
    std::shared_ptr<UXView> topDivider_;
    std::shared_ptr<QYHorizontalScrollingAchievementsView> achievementsView_;
    std::shared_ptr<UXLabel> titleLabel_;
    std::weak_ptr<QYHorizontalScrollingAchievementsTableViewCellDelegate> delegate_;
};
