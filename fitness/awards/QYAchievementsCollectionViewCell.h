#pragma once

// The badge cell of the award grid and of the recent strip: the badge
// (square, as wide as the cell), the title in white and a short description
// in grey under it, and for awards that count repeats the earned-count pill.
// The class also measures how tall a cell must be for an award and width.

#include <memory>
#include <string>

#include "fitness/awards/QYPillLabelView.h"
#include "platform/kits/achievements/QAUIAchievements.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"

class QYAchievementsCollectionViewCell : public UXCollectionViewCell {
    KQ_CLASS(QYAchievementsCollectionViewCell, UXCollectionViewCell)

public:
    static std::shared_ptr<QYAchievementsCollectionViewCell> initWithFrame(GRRect frame);
    // What a collection view makes from the registered class.
    static std::shared_ptr<QYAchievementsCollectionViewCell> init() { return initWithFrame({}); }
    ~QYAchievementsCollectionViewCell() override;
    void prepareForReuse() override;

    void configureWithAchievementBadgeImageFactoryLocProvider(const JEHAchievementRef& achievement,
                                                              const std::shared_ptr<QAUIBadgeImageFactory>& factory,
                                                              const std::shared_ptr<QAUIAchievementLocalizationProvider>& locProvider);

    double preferredWidth() const { return preferredWidth_; }
    void setPreferredWidth(double width);
    bool appliesLargeCellInset() const { return appliesLargeCellInset_; }
    void setAppliesLargeCellInset(bool applies);
    const UXColorRef& countLabelBackgroundColor() const { return countLabelBackgroundColor_; }
    void setCountLabelBackgroundColor(UXColorRef color);
    void setEarnedCount(int64_t count);
    bool badgeHidden() const { return badgeHidden_; }
    void setBadgeHidden(bool hidden);
    void setHighlighted(bool highlighted) override;
    // The badge's frame in the content view, inset by 10 points on every side.
    GRRect badgeRect() const;

    // Re-reads the caption font (also on text-size changes).
    void fontSizeChanged();
    void applyTextLeadingAndTrailingConstraints();
    void applyTextBaselineConstraints();
    void layoutSubviews() override;

    static UXAttributedStringRef stringForAchievementLocProvider(const JEHAchievement& achievement,
                                                                 const QAUIAchievementLocalizationProvider& locProvider);
    static bool shouldShowCountForAchievement(const JEHAchievement& achievement);
    static double cellHeightForAchievementPreferredWidthAppliesLargeCellInsetsLocProvider(
        const JEHAchievement& achievement, double preferredWidth, bool appliesLargeCellInsets,
        const QAUIAchievementLocalizationProvider& locProvider);

    const std::shared_ptr<UXImageView>& badgeView() const { return badgeView_; }
    const std::shared_ptr<UXLabel>& label() const { return label_; }
    const std::shared_ptr<QYPillLabelView>& countLabelView() const { return countLabelView_; }
    const std::shared_ptr<UXLayer>& darkeningLayer() const { return darkeningLayer_; }
    const std::string& templateUniqueName() const { return templateUniqueName_; }
    // The label's side inset as last fixed.
    double textInset() const { return textInset_; }

protected:
    QYAchievementsCollectionViewCell() = default;

private:
    std::shared_ptr<UXImageView> badgeView_;
    std::shared_ptr<UXLabel> label_;
    std::shared_ptr<QYPillLabelView> countLabelView_;
    std::shared_ptr<QAUIAchievementResourceProvider> resourceProvider_;
    std::shared_ptr<UXLayer> darkeningLayer_;
    std::string templateUniqueName_;
    double preferredWidth_ = 100;
    bool appliesLargeCellInset_ = false;
    UXColorRef countLabelBackgroundColor_;
    bool badgeHidden_ = false;
    double textInset_ = 0;
    double baselineGap_ = 0;
    KQObserverToken observer_;
};
