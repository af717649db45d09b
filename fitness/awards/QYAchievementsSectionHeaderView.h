#pragma once

// The header of an award section: a title whose first baseline sits 30
// scaled points under the top, and a one-pixel key line along the top.

#include <memory>
#include <string>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXLabel.h"

class QYAchievementsSectionHeaderView : public UXCollectionReusableView {
    KQ_CLASS(QYAchievementsSectionHeaderView, UXCollectionReusableView)

public:
    static std::shared_ptr<QYAchievementsSectionHeaderView> initWithFrame(GRRect frame);
    // What a collection view makes from the registered class.
    static std::shared_ptr<QYAchievementsSectionHeaderView> init() { return initWithFrame({}); }
    ~QYAchievementsSectionHeaderView() override;

    // The main screen's width by 50 points scaled with the body text.
    static GRSize preferredSize();

    void configureWithSectionName(const std::string& name);
    double leadingPadding() const { return leadingPadding_; }
    void setLeadingPadding(double padding);
    bool hidesKeyLine() const { return hidesKeyLine_; }
    void setHidesKeyLine(bool hides);
    // The body font again, and the baseline with it (also on text-size changes).
    void setupLabelFont();
    // The label's first baseline below the header's top.
    double labelBaselineOffset() const { return labelBaselineOffset_; }

    const std::shared_ptr<UXView>& keyLineView() const { return keyLineView_; }
    const std::shared_ptr<UXLabel>& label() const { return label_; }
    void layoutSubviews() override;

protected:
    QYAchievementsSectionHeaderView() = default;

private:
    std::shared_ptr<UXView> keyLineView_;
    std::shared_ptr<UXLabel> label_;
    bool hidesKeyLine_ = false;
    double leadingPadding_ = 0;
    double labelBaselineOffset_ = 0;
    KQObserverToken observer_;
};

// One physical pixel of the main screen, read once per process.
double QYAchievementsOnePixel();
