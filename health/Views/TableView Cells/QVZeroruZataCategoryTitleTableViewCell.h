#pragma once

// The title rows of the category page: a bold title whose first baseline
// lies 34 points (header type 0) or 52 points (any other type, the tall
// title) below the top and whose last baseline lies the kept distance above
// the bottom, both scaled with the text size. Not selectable.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXTableView.h"

class QVZeroruZataCategoryTitleTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVZeroruZataCategoryTitleTableViewCell, UXTableViewCell)

public:
    static constexpr double kRegularTopDistance = 34;
    static constexpr double kTallTopDistance = 52;
    static constexpr double kDefaultLastBaselineToBottomDistance = 8;
    // Bold and tight leading.
    static constexpr uint32_t kTitleTraits = 32770;

    static std::shared_ptr<QVZeroruZataCategoryTitleTableViewCell> initWithHeaderTypeReuseIdentifier(int64_t headerType,
                                                                                                    std::string reuseIdentifier);
    // Raises: the row needs its header type.
    static std::shared_ptr<QVZeroruZataCategoryTitleTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle, std::string);

    const std::string& titleText() const { return titleText_; }
    void setTitleText(std::string text);
    int64_t headerType() const { return headerType_; }
    void setHeaderType(int64_t headerType);
    double lastBaselineToBottomDistance() const { return lastBaselineToBottomDistance_; }
    void setLastBaselineToBottomDistance(double distance);
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const UXLayoutConstraintRef& topConstraint() const { return topConstraint_; }
    const UXLayoutConstraintRef& bottomConstraint() const { return bottomConstraint_; }
    static UXFontRef titleFont();

protected:
    QVZeroruZataCategoryTitleTableViewCell() = default;

private:
    void _setupUI();
    void _updateForCurrentSizeCategory() override;
    double _topDistance() const;

    std::shared_ptr<UXLabel> titleLabel_;
    UXLayoutConstraintRef topConstraint_;
    UXLayoutConstraintRef bottomConstraint_;
    int64_t headerType_ = 0;
    double lastBaselineToBottomDistance_ = kDefaultLastBaselineToBottomDistance;
    std::string titleText_;
};

// A category page row of a display type without data: its name in the body font, black.
class QVZeroruZataCategoryNoDataTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVZeroruZataCategoryNoDataTableViewCell, UXTableViewCell)

public:
    static constexpr double kHyphenationFactor = 0.55;
    static std::shared_ptr<QVZeroruZataCategoryNoDataTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                std::string reuseIdentifier);
    const std::string& displayTypeText() const { return displayTypeText_; }
    void setDisplayTypeText(std::string text);
    double hyphenationFactor() const { return kHyphenationFactor; }

protected:
    QVZeroruZataCategoryNoDataTableViewCell() = default;

private:
    std::string displayTypeText_;
};
