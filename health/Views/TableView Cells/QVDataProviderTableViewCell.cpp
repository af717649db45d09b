#include "health/Views/TableView Cells/QVDataProviderTableViewCell.h"

#include <algorithm>

#include "platform/fs/KQBundle.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGlyphs.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QVDataProviderTableViewCell)

namespace {
// The toolkit's checkmark, and a blank of its size for an unticked row.
constexpr double kCheckmarkSide = 14;
constexpr double kEditingShift = 10;
constexpr double kInactiveTrailingOverhang = 10;
constexpr double kEditingAnimationSeconds = 0.25;

// Ticked: the toolkit's check mark in the system blue; not ticked: an empty image of the same size.
UXImageRef checkmarkImage(bool ticked) {
    const UXImageRef mark = UXGlyphNamed("CheckMark");
    if (ticked) return UXImageFlatImageWithColor(mark, UXColor::systemBlueColor());
    return UXImage::imageWithOperations(mark->size(), UXScreen::mainScreen()->scale(), false, {});
}
}  // namespace

std::shared_ptr<QVDataProviderTableViewCell> QVDataProviderTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                      std::string reuseIdentifier) {
    std::shared_ptr<QVDataProviderTableViewCell> cell(new QVDataProviderTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->_setupUI();
    return cell;
}

void QVDataProviderTableViewCell::_setupUI() {
    inactiveLabel_ = UXLabel::initWithFrame({});
    inactiveLabel_->setText(KQBundle::mainBundle()->localizedStringForKey("INACTIVE", {}, "Quillmere-Localizable"));
    inactiveLabel_->setFont(detailTextLabel()->font());
    inactiveLabel_->setNumberOfLines(0);
    inactiveLabel_->setHidden(true);
    checkmarkButton_ = UXButton::initWithFrame(GRRect(0, 0, kCheckmarkSide, kCheckmarkSide));
    checkmarkButton_->setImageForState(checkmarkImage(false), UXControlState::Normal);
    checkmarkButton_->setImageForState(checkmarkImage(true), UXControlState::Selected);
    checkmarkButton_->setUserInteractionEnabled(false);
    checkmarkButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto& content = contentView();
    content->addSubview(inactiveLabel_);
    content->addSubview(checkmarkButton_);
    checkmarkLeadingConstraint_ = checkmarkButton_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), -_checkmarkWidth());
    UXLayoutConstraint::activateConstraints({
        checkmarkButton_->widthAnchor().constraintEqualToConstant(_checkmarkWidth()),
        checkmarkLeadingConstraint_,
        checkmarkButton_->centerYAnchor().constraintEqualToAnchor(imageView()->centerYAnchor()),
    });
    checkmarkButton_->setAlpha(0);
}

double QVDataProviderTableViewCell::_checkmarkWidth() const { return kCheckmarkSide; }

const UXColorRef& QVDataProviderTableViewCell::inactiveColor() {
    if (!inactiveColor_) inactiveColor_ = UXColor::colorWithRedGreenBlueAlpha(0.749, 0.749, 0.776, 1);
    return inactiveColor_;
}

GRSize QVDataProviderTableViewCell::iconSize() {
    auto image = imageView()->image();
    return image ? image->size() : GRSize();
}

GRSize QVDataProviderTableViewCell::sizeThatFits(GRSize size) const {
    GRSize fitted = UXTableViewCell::sizeThatFits(size);
    // Measured at the width the line is laid out at, from the name's place: a sizing cell only given its frame
    // has not placed the name yet, so its pending layout runs first.
    if (active_) return fitted;
    auto& self = const_cast<QVDataProviderTableViewCell&>(*this);
    if (needsLayout()) self.layoutIfNeeded();
    // The content ends where an accessory leaves it, as far in from the asked width as from the cell's own.
    const double contentEnd = size.width - (bounds().width() - self.contentView()->frame().maxX());
    fitted.height +=
        inactiveLabel_->sizeThatFits(GRSize(std::max(0.0, contentEnd + kInactiveTrailingOverhang - nameLeading_), 0)).height;
    return fitted;
}

void QVDataProviderTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    GRRect image = imageView()->frame();
    GRRect text = textLabel()->frame();
    // The name's own line, centred where the toolkit lays the label out over the whole row.
    if (const double nameHeight = textLabel()->sizeThatFits(GRSize(text.width(), 0)).height; nameHeight > 0 && nameHeight < text.height()) {
        text.origin.y += (text.height() - nameHeight) / 2;
        text.size.height = nameHeight;
    }
    if (active_) {
        textLabel()->setTextColor(UXColor::blackColor());
        inactiveLabel_->setHidden(true);
    } else {
        textLabel()->setTextColor(inactiveColor());
        inactiveLabel_->setTextColor(inactiveColor());
        inactiveLabel_->setHidden(false);
    }
    checkmarkButton_->setSelected(active_);
    if (isEditing()) {
        checkmarkLeadingConstraint_->setConstant(kEditingShift);
        checkmarkButton_->setAlpha(1);
        image.origin.x += kEditingShift;
        text.origin.x += kEditingShift;
    } else {
        checkmarkLeadingConstraint_->setConstant(-_checkmarkWidth());
        checkmarkButton_->setAlpha(0);
    }
    // The line runs from the name's leading edge to 10 past the content's trailing edge, so it wraps later than the name.
    nameLeading_ = std::max(0.0, text.x());
    const double inactiveWidth = std::max(0.0, contentView()->bounds().maxX() + kInactiveTrailingOverhang - nameLeading_);
    const GRSize inactiveSize = inactiveLabel_->sizeThatFits(GRSize(inactiveWidth, 0));
    if (!active_) {
        image.origin.y -= inactiveSize.height / 2;
        text.origin.y -= inactiveSize.height / 2;
    }
    // Without an icon the image view is a point; at the name's middle it keeps the checkmark beside the name.
    if (image.height() <= 0) image.origin.y = text.midY();
    inactiveLabel_->setFrame(GRRect(text.x(), text.maxY(), inactiveWidth, inactiveSize.height));
    imageView()->setFrame(image);
    textLabel()->setFrame(text);
}

void QVDataProviderTableViewCell::setEditingAnimated(bool editing, bool animated) {
    if (!animated) {
        UXTableViewCell::setEditingAnimated(editing, false);
        return;
    }
    // The layout runs inside the animation, so the checkmark slides in and the name moves over with it.
    UXView::animateWithDuration(kEditingAnimationSeconds, [this, editing] {
        UXTableViewCell::setEditingAnimated(editing, false);
        setNeedsLayout();
        layoutIfNeeded();
    });
}

void QVDataProviderTableViewCell::prepareForReuse() {
    UXTableViewCell::prepareForReuse();
    checkmarkLeadingConstraint_->setConstant(-_checkmarkWidth());
}
