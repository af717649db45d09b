#pragma once

// The value row of the data list page: icon, the value on the leading side
// and the date on the trailing side, laid out by hand (the value never takes
// more than half the width after the icon). At accessibility text sizes the
// toolkit's value-one layout stands. Main thread.

#include <memory>
#include <string>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJSource.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXTableView.h"

class QVDataTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVDataTableViewCell, UXTableViewCell)
public:
    static std::shared_ptr<QVDataTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);
    ~QVDataTableViewCell() override;

    const std::string& displayValue() const { return displayValue_; }
    void setDisplayValue(std::string value);
    const std::string& dateString() const { return dateString_; }
    void setDateString(std::string date);
    bool displayValueAdjustsFontSizeToFitWidth() const { return adjusts_; }
    void setDisplayValueAdjustsFontSizeToFitWidth(bool adjusts);
    const XJSourceRef& source() const { return source_; }
    void setSource(XJSourceRef source) { source_ = std::move(source); }
    UXEdgeInsets marginInsets() const { return marginInsets_; }
    void setMarginInsets(UXEdgeInsets insets) { marginInsets_ = insets; }
    // Made on first use; dropped when the text size changes.
    const UXFontRef& bodyFont();
    void setBodyFont(UXFontRef font) { bodyFont_ = std::move(font); }

    void layoutSubviews() override;
    void _updateMarginInsets();

protected:
    QVDataTableViewCell() = default;

private:
    void _contentSizeCategoryDidChange();

    bool adjusts_ = false;
    XJSourceRef source_;
    std::string displayValue_;
    std::string dateString_;
    UXFontRef bodyFont_;
    UXEdgeInsets marginInsets_;
    KQObserverToken observer_;
};
