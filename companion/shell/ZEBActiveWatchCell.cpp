/*
 * Shows the active watch in a settings table row, and lists pending follow-up items with a page of
 * action buttons for each. The cell builds its views once in _initCell and fills them on refresh
 * from the device stored in the specifier; a face-change notification updates just the
 * illustration. The follow-up list stores each item in its row under ZEBFollowUpItemKey, and the
 * item page looks for one under the same key in its own specifier. A button there reaches
 * completeTask by registered name, which clears the item and then opens the action's URL if it has
 * one. Both pages keep their built rows in made_.
 */
#include "companion/shell/ZEBActiveWatchCell.h"

#include <algorithm>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPairedDeviceList.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/notify/KQKelpra.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTDeviceVariants.h"
#include "platform/settingskit/XKTWatchView.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayoutConstraint.h"

KQ_REGISTER_CLASS(ZEBActiveWatchCell)
KQ_REGISTER_CLASS(ZEBFollowUpDetailViewController)
KQ_REGISTER_CLASS(ZEBFollupUpItemDetailViewController)

KQ_REGISTER_METHOD(ZEBFollupUpItemDetailViewController, "completeTask:",
                   [](ZEBFollupUpItemDetailViewController& self, const KQArray& args) {
                       // Buttons find this handler by the string "completeTask:", which
                       // specifiers() sets as their action, so the two spellings must stay the
                       // same. The pressed row arrives as the first argument.
                       self.completeTask(args.get(0).objectAs<XTSpecifier>());
                   })

namespace {

// Gives a category's position in the toolkit's list, which the caller compares as a rank, so the
// list has to run from small to large text. An unknown name yields 0, the same as the first entry,
// and so ranks as the smallest size.
size_t categoryIndex(const std::string& category) {
    const auto& all = UXContentSizeCategories();
    auto at = std::find(all.begin(), all.end(), category);
    return at == all.end() ? 0 : size_t(at - all.begin());
}

size_t indexOf(const char* category) { return categoryIndex(category); }

std::string currentCategory() {
    // With no application object the category falls back to Large, so a cell can still be built.
    auto app = UXApplication::sharedApplication();
    return app ? app->preferredContentSizeCategory() : std::string(UXContentSizeCategoryLarge);
}

}  // namespace

// ---- active watch cell

int64_t ZEBActiveWatchCell::nameLinesForContentSizeCategory(const std::string& category) {
    const size_t at = categoryIndex(category);
    // Both bounds are exclusive: AccessibilityMedium itself already gets two lines, and
    // AccessibilityExtraExtraLarge gets three. An unknown category ranks 0 and gets one.
    if (at < indexOf(UXContentSizeCategoryAccessibilityMedium)) return 1;
    if (at < indexOf(UXContentSizeCategoryAccessibilityExtraExtraLarge)) return 2;
    return 3;
}

std::shared_ptr<ZEBActiveWatchCell> ZEBActiveWatchCell::init() {
    // Set-up is split from construction because _initCell calls shared_from_this, which works only
    // once a shared_ptr owns the cell. The base set-up runs first, as _initCell adds to
    // contentView().
    auto cell = std::shared_ptr<ZEBActiveWatchCell>(new ZEBActiveWatchCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "ZEBActiveWatchCell", nullptr);
    cell->_initCell();
    return cell;
}

void ZEBActiveWatchCell::_initCell() {
    watchView_ = ZEBWatchView::initWithStyle(6);
    watchView_->setContentHuggingPriorityForAxis(1000, 0);
    // The handler holds the cell weakly. A strong reference would keep the cell alive for as long
    // as the registration lasts, and the destructor that cancels the registration would never run.
    std::weak_ptr<ZEBActiveWatchCell> weak = std::static_pointer_cast<ZEBActiveWatchCell>(shared_from_this());
    faceToken_ = KQKelpra::registerDispatch(ZEBWatchFaceChangedNotification, KQQueue::main(), [weak](int) {
        if (auto self = weak.lock()) self->updateWatchForFaceChange();
    });

    auto horizontal = UXStackView::initWithArrangedSubviews({watchView_});
    horizontal->setTranslatesAutoresizingMaskIntoConstraints(false);
    horizontal->setSpacing(18);
    horizontal->setAlignment(UXStackViewAlignment::Center);
    contentView()->addSubview(horizontal);
    std::vector<UXLayoutConstraintRef> constraints;
    // The row keeps the standard margin on its leading side and runs flush to the trailing edge.
    // The vertical gaps are minimums of 14, so taller text can make the cell grow while short
    // content stays free to sit within it.
    for (const char* format : {"H:|-[horizontalStack]|", "V:|-(>=14)-[horizontalStack]-(>=14)-|"}) {
        auto made = UXLayoutConstraint::constraintsWithVisualFormat(format, {}, {{"horizontalStack", horizontal}});
        constraints.insert(constraints.end(), made.begin(), made.end());
    }

    labelStack_ = UXStackView::initWithArrangedSubviews({});
    labelStack_->setAxis(UXLayoutConstraintAxis::Vertical);
    labelStack_->setBaselineRelativeArrangement(true);

    // One count serves twice: it limits the name label here and decides further down whether the
    // illustration is tied to the name's first line.
    const int64_t lines = nameLinesForContentSizeCategory(currentCategory());
    watchName_ = UXLabel::initWithFrame(GRRect::zero());
    watchName_->setNumberOfLines(lines);
    watchName_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleCallout));
    watchName_->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
    watchName_->setTextColor(XKTTextColor());
    labelStack_->addArrangedSubview(watchName_);
    // The stack arranges by baselines, so this is the distance from the name's baseline to the
    // details' baseline, not a gap between frames. Scaling 19 by the footnote font lets it grow
    // with the user's text size.
    labelStack_->setSpacing(UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote)->_scaledValueForValue(19));

    watchDetails_ = UXLabel::initWithFrame(GRRect::zero());
    watchDetails_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote));
    watchDetails_->setTextColor(XKTTextColor());
    labelStack_->addArrangedSubview(watchDetails_);
    horizontal->addArrangedSubview(labelStack_);

    if (lines > 1) {
        // The illustration's top lines up with the first line's cap height.
        auto font = watchName_->font();
        const double capOffset = font ? font->ascender() - font->capHeight() : 0;
        constraints.push_back(watchView_->topAnchor().constraintEqualToAnchor(watchName_->topAnchor(), -capOffset));
    }
    // Activation waits until the label stack is inside the horizontal one, because a constraint
    // between the illustration and the name needs both to share an ancestor view.
    UXLayoutConstraint::activateConstraints(constraints);
    textLabel()->setHidden(true);
}

ZEBActiveWatchCell::~ZEBActiveWatchCell() {
    // A negative token means nothing was registered, so there is nothing to cancel.
    if (faceToken_ >= 0) KQKelpra::cancel(faceToken_);
}

void ZEBActiveWatchCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    // A missing specifier, a missing property and an object of another type all end up as a null
    // device here.
    auto device = specifier
                      ? std::dynamic_pointer_cast<const VXDevice>(specifier->propertyForKey(ZEBActiveWatchDetailKey).objectValue())
                      : nullptr;
    // Returning before any view is touched keeps the last good name, details and illustration on
    // screen.
    if (!device) {
        KQLogDefault(zeb_log(), "Refreshed with nil device, leaving stale device in place instead.");
        return;
    }
    device_ = device;
    watchView_->setAssociatedDevice(device);
    // The product type feeds the size, its short text and the edition name, so the illustration
    // and the detail line describe the same model.
    const std::string productType = VXDeviceValueForProperty(device, VXDevicePropertyProductType).stringValue();
    const XKTVariantSize size = XKTVariantSizeForProductType(productType);
    const std::string sizeText = XKTShortLocalizedVariantSizeForProductType(productType);
    const XKTMaterial material =
        XKTMaterialForDeviceMaterial(QDRZizaziWatchAttributeController::materialFromDevice(device));
    const std::string edition = XKTLocalizedShortEdition(
        material, VXDeviceValueForProperty(device, VXDevicePropertyDeviceBrand).integerValue(), productType);
    watchView_->overrideMaterialSize(material, size);
    watchName_->setText(VXDeviceValueForProperty(device, VXDevicePropertyName).stringValue());
    // With no edition name the label shows the size text alone. Otherwise the localized format
    // receives the edition first and the size second, an order translations have to respect.
    watchDetails_->setText(
        edition.empty()
            ? sizeText
            : KQFormat(KQBundle::mainBundle()->localizedStringForKey("EDITION_NAME_AND_DEVICE_SIZE_%@_%@", {}, "Localizable"),
                       edition, sizeText));
    KQLogDefault(zeb_log(), "Refreshed with device %@", device->description());
}

void ZEBActiveWatchCell::layoutSubviews() {
    XTTableCell::layoutSubviews();
    // Hidden again after the base pass, so nothing the base layout does to the built-in label can
    // make it show beside watchName_.
    textLabel()->setHidden(true);
}

void ZEBActiveWatchCell::updateWatchForFaceChange() { watchView_->updateWatchFace(); }

// Paints a small picture of the watch from the illustration's own subviews, using their current
// frames, colour and image. Returns null when no size can be found or no image comes out of the
// context.
UXImageRef ZEBActiveWatchCell::searchIconImage() {
    const GRRect frame = watchView_->frame();
    GRSize size = frame.size;
    // A cell that has not been laid out yet has an empty frame, so the view is asked for its
    // preferred size instead.
    if (size.width <= 0 || size.height <= 0) size = watchView_->sizeThatFits({});
    if (size.width <= 0 || size.height <= 0) return nullptr;
    // The context is not opaque, which leaves the area outside the rounded case transparent; a
    // scale of 0 means the screen's own scale.
    UXGraphicsBeginImageContextWithOptions(size, false, 0);
    if (auto* context = UXGraphicsGetCurrentContext()) {
        // The case in its colour, then the face on its screen.
        if (const auto& watchCase = watchView_->caseView(); watchCase && watchCase->backgroundColor()) {
            context->setFillColor(watchCase->backgroundColor());
            // The corner radius is a quarter of the case's width, so a case 40 wide gets corners
            // of 10.
            context->fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(watchCase->frame(),
                                                                                  watchCase->frame().size.width / 4));
        }
        if (const auto& screen = watchView_->watchScreenImageView(); screen && screen->image())
            context->drawImage(screen->image(), screen->frame());
    }
    // The image must be taken before the context ends. The null check waits until after the end
    // call, so that an early return cannot leave the context on the stack.
    auto rendered = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    if (!rendered) return nullptr;
    return XKTThumbnailGenerator::scaledImageForImageDesiredSizeScale(rendered, {29.5, 33}, rendered->scale());
}

// ---- follow-up pages

std::shared_ptr<ZEBFollowUpDetailViewController> ZEBFollowUpDetailViewController::init() {
    auto page = std::shared_ptr<ZEBFollowUpDetailViewController>(new ZEBFollowUpDetailViewController());
    page->_initListController();
    return page;
}

std::vector<XTSpecifierRef> ZEBFollowUpDetailViewController::specifiers() {
    // Rows are built once per page object. Even an empty list counts as built, so the follow-up
    // controller is not asked again.
    if (made_) return *made_;
    std::vector<XTSpecifierRef> rows;
    auto items = XFFollowUpController::initWithClientIdentifier(ZEBFollowUpClientIdentifier)->pendingFollowUpItems();
    // A fetch that gives no value is treated like one with no items, and the page is simply empty.
    for (const auto& item : items.value_or(std::vector<XFFollowUpController::ItemRef>{})) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            item->title(), nullptr, {}, {}, ZEBFollupUpItemDetailViewController::kqClass(), XTCellType::LinkList, nullptr);
        row->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(item)), ZEBFollowUpItemKey);
        rows.push_back(row);
    }
    made_ = rows;
    return rows;
}

std::shared_ptr<ZEBFollupUpItemDetailViewController> ZEBFollupUpItemDetailViewController::init() {
    auto page = std::shared_ptr<ZEBFollupUpItemDetailViewController>(new ZEBFollupUpItemDetailViewController());
    page->_initListController();
    return page;
}

// Builds one button per action of the item. Without a specifier or an item in it the list is
// empty, and that result is kept too.
std::vector<XTSpecifierRef> ZEBFollupUpItemDetailViewController::specifiers() {
    if (made_) return *made_;
    std::vector<XTSpecifierRef> rows;
    auto item = specifier() ? specifier()->propertyForKey(ZEBFollowUpItemKey).objectAs<XFFollowUpItem>() : nullptr;
    if (item) {
        auto self = shared_from_this();
        for (const auto& action : item->actions()) {
            auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(action->label(), self, {}, {},
                                                                                    nullptr, XTCellType::Button, nullptr);
            // Only actions with a URL get this key; completeTask takes its absence to mean there
            // is nothing to open.
            if (action->url()) row->setPropertyForKey(*action->url(), ZEBFollowUpURLKey);
            row->setButtonAction("completeTask:");
            rows.push_back(row);
        }
    }
    made_ = rows;
    return rows;
}

void ZEBFollupUpItemDetailViewController::completeTask(const XTSpecifierRef& row) {
    // The item comes from the page's specifier, while the pressed row supplies only the URL. Any
    // action therefore clears the whole item, whether or not it has a link.
    auto item = specifier() ? specifier()->propertyForKey(ZEBFollowUpItemKey).objectAs<XFFollowUpItem>() : nullptr;
    if (item) {
        KQErrorRef error;
        // A failure to clear is logged and goes no further, so the URL below is still opened.
        XFFollowUpController::initWithClientIdentifier(ZEBFollowUpClientIdentifier)
            ->clearPendingFollowUpItemsWithUniqueIdentifiersError({item->uniqueIdentifier()}, &error);
        KQLogDefault(zeb_log(), "Completed Task! %@ (Error %@)", item->title(),
                     error ? error->description() : std::string("(null)"));
    }
    KQValue url = row ? row->propertyForKey(ZEBFollowUpURLKey) : KQValue();
    // A null row and an action without a URL both stop here, after the item has been cleared.
    if (!url.isString()) return;
    const bool opened = AWApplicationWorkspace::defaultWorkspace()->openTrustedURLWithOptions(url.stringValue(), {});
    KQLogDefault(zeb_log(), "url? %@ Success? %@", url.stringValue(), opened ? "YES" : "NO");
}
