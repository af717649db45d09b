/*
 * Draws one backup as three labels, filled from the backup record stored on the row's specifier.
 * Creation sets the constraints that hold for the life of the cell, and the name's position is
 * left to updateConstraints. A refresh writes the texts first and asks for constraints last,
 * because the position depends on whether a description was just written. Clearing for reuse
 * touches the texts only, so the old position stays until the next refresh.
 */
#include "settings-panes/VeskaBackupUsage/JXUsageTableViewCell.h"

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/settingskit/XKTDeviceVariants.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "settings-panes/VeskaBackupUsage/JXUsageStorageReporter.h"

KQ_REGISTER_CLASS(JXUsageTableViewCell)

namespace {

// Without a bundle the key itself is returned. The description key carries three %@ marks, so even
// then the formatted text contains the size, material and date.
std::string localized(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(JXUsageTableViewCell::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "Localization") : key;
}

std::shared_ptr<UXLabel> label(const char* style) {
    auto made = UXLabel::initWithFrame({});
    made->setFont(UXFont::preferredFontForTextStyle(style));
    return made;
}

}  // namespace

std::shared_ptr<JXUsageTableViewCell> JXUsageTableViewCell::init() {
    auto cell = std::shared_ptr<JXUsageTableViewCell>(new JXUsageTableViewCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "backup", nullptr);
    cell->textLabel_ = label(UXFontTextStyleBody);
    cell->detailTextLabel_ = label(UXFontTextStyleCaption1);
    cell->sizeLabel_ = label(UXFontTextStyleBody);
    cell->sizeLabel_->setTextColor(UXColor::colorWithWhiteAlpha(2.0 / 3.0, 1));
    auto content = cell->contentView();
    for (const auto& view : {cell->textLabel_, cell->detailTextLabel_, cell->sizeLabel_}) {
        content->addSubview(view);
        // Axis 1 is the vertical one: each label keeps exactly its text's height, since the row's
        // fixed 44 points must not stretch or squash it.
        view->setContentHuggingPriorityForAxis(UXLayoutPriorityRequired, 1);
        view->setContentCompressionResistancePriorityForAxis(UXLayoutPriorityRequired, 1);
    }
    // Horizontally only the size label is required to stay whole, so a long name or description
    // gives way before the size does.
    cell->sizeLabel_->setContentCompressionResistancePriorityForAxis(UXLayoutPriorityRequired, 0);
    auto& name = cell->textLabel_;
    auto& description = cell->detailTextLabel_;
    auto& size = cell->sizeLabel_;
    // The name gets no leading edge and no fixed vertical position here. Both come from
    // updateConstraints, and the description follows the name through its top and leading anchors.
    UXLayoutConstraint::activateConstraints({
        content->heightAnchor().constraintEqualToConstant(44),
        name->topAnchor().constraintGreaterThanOrEqualToAnchor(content->topAnchor()),
        name->trailingAnchor().constraintLessThanOrEqualToAnchor(size->leadingAnchor(), -8),
        description->topAnchor().constraintEqualToAnchor(name->bottomAnchor()),
        description->bottomAnchor().constraintLessThanOrEqualToAnchor(content->bottomAnchor()),
        description->leadingAnchor().constraintEqualToAnchor(name->leadingAnchor()),
        description->trailingAnchor().constraintLessThanOrEqualToAnchor(size->leadingAnchor(), -8),
        size->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
        size->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), -8),
    });
    return cell;
}

void JXUsageTableViewCell::updateConstraints() {
    auto content = contentView();
    // The two constraints are always created together, so testing one covers both. They must be
    // deactivated before being replaced, or the old and new vertical positions would be active at
    // once and conflict.
    if (textBottomConstraint_) UXLayoutConstraint::deactivateConstraints({textBottomConstraint_, textLeadingConstraint_});
    // An absent text and an empty one both count as no description.
    const bool described = detailTextLabel_->text() && !detailTextLabel_->text()->empty();
    textBottomConstraint_ = described ? textLabel_->lastBaselineAnchor().constraintEqualToAnchor(content->centerYAnchor())
                                      : textLabel_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor());
    textLeadingConstraint_ = textLabel_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 16);
    UXLayoutConstraint::activateConstraints({textBottomConstraint_, textLeadingConstraint_});
}

void JXUsageTableViewCell::prepareForReuse() {
    for (const auto& view : {textLabel_, detailTextLabel_, sizeLabel_}) view->setText(std::nullopt);
}

void JXUsageTableViewCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    // A null specifier, or one without a backup record, gives null here: name and description are
    // cleared, while the size is still drawn from the value.
    auto backup = specifier ? specifier->propertyForKey(JXUsageBackupPropertyKey).objectAs<JXBackup>() : nullptr;
    textLabel_->setText(backup ? std::optional<std::string>(backup->name) : std::nullopt);
    if (backup) {
        const std::string size = XKTLocalizedVariantSizeForProductType(backup->productType);
        const std::string material = XKTLocalizedNameForMaterial(XKTMaterialForDeviceMaterial(backup->topEnclosureMaterial));
        // The time style is None, so the description ends with the date alone.
        const std::string date =
            KQLocalizedStringFromDate(backup->lastModificationDate, KQDateFormatterStyle::Short, KQDateFormatterStyle::None);
        detailTextLabel_->setText(KQFormat(localized("DESCRIPTION_FORMAT_%@_%@_%@"), size, material, date));
    } else {
        detailTextLabel_->setText(std::nullopt);
    }
    detailTextLabel_->setTextColor(UXColor::colorWithRedGreenBlueAlpha(142 / 255.0, 142 / 255.0, 147 / 255.0, 1));
    sizeLabel_->setText(XTLocalizedSizeString(value.doubleValue()));
    // The cell's own texts stay empty: the three labels show the row.
    setText("");
    setDetailText("");
    setAccessoryType(UXTableViewCellAccessoryType::None);
    setSelectionStyle(UXTableViewCellSelectionStyle::None);
    // The toolkit has no constraint pass of its own to ask for this.
    updateConstraints();
}
