#pragma once

// The row of recommended apps for a display type (mode 1, with a header) or
// a display category (mode 0): a strip of at most 20 apps that the page
// fills and that takes the provider's later deliveries for its own
// identifier by itself. A tap asks the delegate to open the app's store page.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/ViewControllers/Sources/QVAppSwooshStrip.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QVAppSwooshTableViewCell;

class QVAppSwooshTableViewCellDelegate {
public:
    virtual ~QVAppSwooshTableViewCellDelegate() = default;
    virtual void appsCellShowStorePageWithStoreID(QVAppSwooshTableViewCell& cell, int64_t storeID) = 0;
};

class QVAppSwooshTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVAppSwooshTableViewCell, UXTableViewCell)

public:
    static constexpr const char defaultReuseIdentifier[] = "QVAppSwooshTableViewCell";
    static constexpr const char reuseIdentifier[] = "QVAppSwooshTableViewCellIdentifier";

    static std::shared_ptr<QVAppSwooshTableViewCell> initWithDisplayTypeReuseIdentifier(std::shared_ptr<const XJDisplayType> displayType,
                                                                                       std::string reuseIdentifier);
    static std::shared_ptr<QVAppSwooshTableViewCell> initWithCategoryReuseIdentifier(std::shared_ptr<const XJDisplayCategory> category,
                                                                                    std::string reuseIdentifier);
    ~QVAppSwooshTableViewCell() override;

    uint64_t displayMode() const { return displayMode_; }
    void setDisplayType(std::shared_ptr<const XJDisplayType> displayType);
    const std::vector<KQDictionary>& storeItems() const { return strip_->items(); }
    // An equal list is ignored; only the first 20 are kept.
    void setStoreItems(std::vector<KQDictionary> items);
    const std::string& headerText() const { return headerText_; }
    void setHeaderText(std::string text);
    const std::shared_ptr<UXLabel>& headerLabel() const { return headerLabel_; }
    double contentHeight() const;
    void updateStoreData(const KQNotification& notification);
    void setDelegate(const std::shared_ptr<QVAppSwooshTableViewCellDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<QVAppSwooshStrip>& strip() const { return strip_; }
    GRSize iconSize() const { return iconSize_; }
    // One fixed size for the process.
    static GRSize _iconSize();
    double _headerBaselineOffsetFromTop() const;
    std::optional<std::string> _storeDetailIdentifier() const;
    void refreshMarginConstraints();
    void contentSizeDidChange();
    // New margins reach the header and the strip's insets at the next constraint pass.
    void updateConstraints() override;
    void layoutSubviews() override;

protected:
    QVAppSwooshTableViewCell() = default;

private:
    void _setUpAfterInit();
    UXFontRef _headerLabelFont() const;

    uint64_t displayMode_ = 0;
    std::shared_ptr<const XJDisplayType> displayType_;
    std::shared_ptr<const XJDisplayCategory> category_;
    std::weak_ptr<QVAppSwooshTableViewCellDelegate> delegate_;
    std::string headerText_;
    std::shared_ptr<UXLabel> headerLabel_;
    std::shared_ptr<QVAppSwooshStrip> strip_;
    double headerBaseline_ = 0;
    GRSize iconSize_;
    bool setUp_ = false;
    std::vector<KQObserverToken> observers_;
};
