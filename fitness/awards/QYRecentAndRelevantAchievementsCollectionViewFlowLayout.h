#pragma once

// The recent strip's flow layout: each section's title moves above its
// badges (a band as wide as one badge) instead of beside them, and a section
// footer becomes a one-pixel vertical hairline.

#include <memory>
#include <vector>

#include "platform/ui/UXCollectionViewFlowLayout.h"

class QYRecentAndRelevantAchievementsCollectionViewFlowLayout : public UXCollectionViewFlowLayout {
    KQ_CLASS(QYRecentAndRelevantAchievementsCollectionViewFlowLayout, UXCollectionViewFlowLayout)

public:
    static std::shared_ptr<QYRecentAndRelevantAchievementsCollectionViewFlowLayout> init();

    UXLayoutAttributesRef layoutAttributesForItemAtIndexPath(UXIndexPath path) override;
    std::vector<UXLayoutAttributesRef> layoutAttributesForElementsInRect(GRRect rect) override;
    // A moved copy; the given attributes stay as they are.
    UXLayoutAttributesRef _transformAttributes(const UXLayoutAttributesRef& attributes);

protected:
    QYRecentAndRelevantAchievementsCollectionViewFlowLayout() = default;
};
