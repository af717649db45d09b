#pragma once

// One recommended app in the apps row: its icon, its name and its price, or
// a line saying it is already installed. Display mode 1 belongs to a display
// type's row, 0 to a category's, which sits closer to its top.

#include <memory>
#include <optional>

#include "platform/core/KQValue.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXLabel.h"

class QVAppCollectionViewCell : public UXCollectionViewCell {
    KQ_CLASS(QVAppCollectionViewCell, UXCollectionViewCell)

public:
    static constexpr const char reuseIdentifier[] = "QVDisplayTypeDetailAppCollectionViewCellIdentifier";
    static std::shared_ptr<QVAppCollectionViewCell> initWithFrame(GRRect frame);
    static std::shared_ptr<QVAppCollectionViewCell> init() { return initWithFrame({}); }

    static double _topToIconHeightWithDisplayMode(uint64_t mode) { return mode == 1 ? 16 : 8; }
    static double _priceToBottomHeightWithDisplayMode(uint64_t mode) { return mode == 1 ? 16 : 0; }
    static double heightWithIconSizeDisplayMode(GRSize iconSize, uint64_t mode) {
        return iconSize.height + _topToIconHeightWithDisplayMode(mode) + 16 + 26 + _priceToBottomHeightWithDisplayMode(mode);
    }

    uint64_t displayMode() const { return displayMode_; }
    void setDisplayMode(uint64_t mode);
    const std::optional<KQDictionary>& storeData() const { return storeData_; }
    void setStoreData(std::optional<KQDictionary> storeData);
    // Fades in over 0.3 s when animated; the image already shown is left as it is.
    void setImageAnimated(UXImageRef image, bool animated);
    void prepareForReuse() override;
    void layoutSubviews() override;

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<UXImageView>& icon() const { return icon_; }
    double iconTopConstant() const { return iconTop_; }
    double priceLabelToBottomConstant() const { return priceToBottom_; }

protected:
    QVAppCollectionViewCell() = default;

private:
    std::optional<KQDictionary> storeData_;
    uint64_t displayMode_ = 0;
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXLabel> priceLabel_;
    std::shared_ptr<UXImageView> icon_;
    double iconTop_ = _topToIconHeightWithDisplayMode(1);
    double priceToBottom_ = _priceToBottomHeightWithDisplayMode(0);
};
