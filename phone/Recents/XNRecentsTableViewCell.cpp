/*
 * Lays out one row of the recents list in two arrangements: a regular one with the date at the
 * trailing edge, and a large one, for accessibility text sizes, with the date on its own line.
 * accessibilityConstraintsEnabled_ selects the arrangement and is read by the font, colour,
 * constraint and editing code, so it has to be current before any of them runs. commonInit creates
 * the views and then the constraints; setItem fills the views. A change of text size rescales the
 * constants and rebuilds part of the constraints only when it crosses between the arrangements.
 * Editing shifts the trailing constants and the table's margin.
 */
#include "phone/Recents/XNRecentsTableViewCell.h"

#include <cmath>

#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(XNRecentsTableViewCell)

namespace {
constexpr int kHorizontal = 0;
constexpr int kVertical = 1;


// A length scaled for the current text size by the style's preferred font, rounded up.
double scaled(double value, const char* style) {
    // Rounding up keeps distances whole: a value scaled to 23.2 becomes 24.
    return std::ceil(UXFont::preferredFontForTextStyle(style)->_scaledValueForValue(value));
}

void replaceConstraint(UXLayoutConstraintRef& slot, UXLayoutConstraintRef made, float priority = UXLayoutPriorityRequired) {
    // Dropping the pointer alone would not lift an active constraint, so the old one is switched
    // off first. The priority is set while the new one is still inactive, and the caller has to
    // activate it. It also starts without the old one's constant.
    if (slot) slot->setActive(false);
    made->setPriority(priority);
    slot = std::move(made);
}
}  // namespace

std::shared_ptr<XNRecentsTableViewCell> XNRecentsTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<XNRecentsTableViewCell>(new XNRecentsTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    // Runs after the shared pointer exists, since commonInit takes a weak pointer to the cell, and
    // after the base set-up, since it adds views to the content view.
    cell->commonInit();
    return cell;
}

std::shared_ptr<XNRecentsTableViewCell> XNRecentsTableViewCell::init() {
    return initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, {});
}

const std::map<std::string, double>& XNRecentsTableViewCell::allMetrics() {
    // Names used in the visual format strings of _buildConstraints; a name there must have an
    // entry here.
    static const std::map<std::string, double> metrics{{"DefaultSpacing", 4}};
    return metrics;
}

void XNRecentsTableViewCell::commonInit() {
    setAccessoryType(UXTableViewCellAccessoryType::DetailDisclosureButton);
    auto label = [](const char* identifier) {
        auto made = UXLabel::initWithFrame({});
        made->setTranslatesAutoresizingMaskIntoConstraints(false);
        made->setBackgroundColor(UXColor::clearColor());
        made->setAccessibilityIdentifier(identifier);
        return made;
    };
    callerNameLabel_ = label("XNRecentsTableViewCell_CallerName");
    callerNameLabel_->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
    callerNameLabel_->setContentHuggingPriorityForAxis(1000, kHorizontal);
    callerNameLabel_->setContentHuggingPriorityForAxis(1000, kVertical);
    callerNameLabel_->setTextColor(UXColor::blackColor());

    callerLabelLabel_ = label("XNRecentsTableViewCell_CallerLabel");
    callerLabelLabel_->setContentHuggingPriorityForAxis(1000, kVertical);
    stackView_ = UXStackView::initWithArrangedSubviews({callerLabelLabel_});
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    stackView_->setAxis(UXLayoutConstraintAxis::Horizontal);
    stackView_->setAlignment(UXStackViewAlignment::Center);
    stackView_->setDistribution(UXStackViewDistribution::FillProportionally);
    stackView_->setSpacing(8);

    callerCountLabel_ = label("XNRecentsTableViewCell_CallerCount");
    callerCountLabel_->setContentHuggingPriorityForAxis(1000, kVertical);

    // A date label is a different type, so the settings made by the lambda above are repeated by
    // hand.
    callerDateLabel_ = UXDateLabel::initWithFrame({});
    callerDateLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    callerDateLabel_->setBackgroundColor(UXColor::clearColor());
    callerDateLabel_->setAccessibilityIdentifier("XNRecentsTableViewCell_CallerDate");
    callerDateLabel_->setContentHuggingPriorityForAxis(1000, kVertical);

    callTypeIconView_ = UXImageView::initWithImage(UXImageRingset::recentsOutgoingAudioCallGlyphImage());
    callTypeIconView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    callTypeIconView_->setTintColor(UXColor::colorWithWhiteAlpha(0.8, 1));
    callTypeIconView_->setAdjustsImageSizeForAccessibilityContentSizeCategory(true);
    callTypeIconView_->setContentHuggingPriorityForAxis(1000, kVertical);

    auto& content = contentView();
    // The views need a common ancestor before constraints between them can be activated, so this
    // precedes _updateConstraints.
    for (auto view : std::vector<std::shared_ptr<UXView>>{callerNameLabel_, stackView_, callerCountLabel_,
                                                         callerDateLabel_, callTypeIconView_})
        content->addSubview(view);
    // The keys are the bracketed names in the visual format strings; renaming one means changing
    // the strings too.
    allViewsDictionary_ = {{"Name", callerNameLabel_}, {"Label", callerLabelLabel_},  {"Date", callerDateLabel_},
                           {"Count", callerCountLabel_}, {"CallTypeIcon", callTypeIconView_}, {"StackView", stackView_}};

    // Set ahead of the three updates below, which read it to choose the count label's style and
    // the arrangement to build.
    accessibilityConstraintsEnabled_ =
        UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory());
    _updateTextColor();
    _updateFonts();
    _updateConstraints();
    // The toolkit sends no tint change of its own: the darker-colours setting is the one that recolours the grey.
    std::weak_ptr<XNRecentsTableViewCell> weak = kq::weakSelf(this);
    // The block holds the cell weakly, so the registration does not keep it alive; the destructor
    // removes the observer by its token.
    tintObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXAccessibilityDarkerSystemColorsStatusDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->tintColorDidChange();
        });
}

XNRecentsTableViewCell::~XNRecentsTableViewCell() { KQNotificationCenter::defaultCenter().removeObserver(tintObserver_); }

void XNRecentsTableViewCell::setItem(const std::shared_ptr<PHRecentsItem>& item) {
    // Compares pointers: passing the same item object again leaves the texts, date and icon
    // untouched, while the badge, the count's style and the layout request below are still redone.
    // A null item clears the texts and the date and hides the icon.
    if (item != item_) {
        item_ = item;
        callerCountLabel_->setText(item ? item->localizedCount() : std::nullopt);
        callerDateLabel_->setDate(item ? std::optional<KQDate>(item->date()) : std::nullopt);
        callerLabelLabel_->setText(item ? item->localizedSubtitle() : std::nullopt);
        callerNameLabel_->setText(item ? std::optional<std::string>(item->localizedTitle()) : std::nullopt);
        if (item && item->image()) {
            callTypeIconView_->setImage(item->image());
            callTypeIconView_->setHidden(false);
        } else {
            callTypeIconView_->setHidden(true);
        }
    }
    // A missing item, a missing title and an empty title all become the empty string, which takes
    // the badge away.
    std::string title = item && item->localizedSenderIdentityTitle() ? *item->localizedSenderIdentityTitle() : "";
    if (!title.empty()) {
        if (badgeView_) {
            badgeView_->setTitle(title);
        } else {
            badgeView_ = KJBadgeView::initWithTitle(title);
            // Index 0 puts the badge in front of the caller label. An existing badge only has its
            // title changed, so a reused cell never collects a second one.
            stackView_->insertArrangedSubviewAtIndex(badgeView_, 0);
        }
    } else if (badgeView_) {
        badgeView_->removeFromSuperview();
        badgeView_ = nullptr;
    }
    _updateCallerCountFont();
    contentView()->setNeedsLayout();
}

void XNRecentsTableViewCell::_updateFonts() {
    callerNameLabel_->setFont(KJFont::shortEmphasizedBodyFont());
    callerLabelLabel_->setFont(KJFont::shortSubheadlineFont());
    // Copies the font just given to the caller label, so this order matters; the count label
    // follows last because it copies from one of the two labels above.
    callerDateLabel_->setFont(callerLabelLabel_->font());
    _updateCallerCountFont();
}

void XNRecentsTableViewCell::_updateCallerCountFont() {
    // The count takes the look of the text it sits beside: the name in the regular arrangement,
    // the caller label in the large one. It has to run again whenever the font or colour of
    // either, or the arrangement, changes.
    const auto& source = accessibilityConstraintsEnabled_ ? callerLabelLabel_ : callerNameLabel_;
    callerCountLabel_->setFont(source->font());
    callerCountLabel_->setTextColor(source->textColor());
}

void XNRecentsTableViewCell::_updateTextColor() {
    auto grey = accessibilityHigherContrastTintColorForColor(UXColor::systemGrayColor());
    callerLabelLabel_->setTextColor(grey);
    callerDateLabel_->setTextColor(grey);
    _updateCallerCountFont();
}

void XNRecentsTableViewCell::tintColorDidChange() { _updateTextColor(); }

void XNRecentsTableViewCell::_buildConstraints() {
    auto& content = *contentView();
    auto& c = constraints_;
    // The constants of this and the other baseline constraints are filled in by
    // _updateConstraints, since they depend on the text size.
    c.top = callerNameLabel_->firstBaselineAnchor().constraintEqualToAnchor(content.topAnchor());
    c.labelCount = callerCountLabel_->leadingAnchor().constraintEqualToAnchor(stackView_->trailingAnchor());
    // Below required, so the gap between label and count can give way when the row is too narrow.
    c.labelCount->setPriority(750);
    c.label = stackView_->lastBaselineAnchor().constraintGreaterThanOrEqualToAnchor(callerNameLabel_->lastBaselineAnchor());
    c.nameLeftAlign = callerNameLabel_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor());
    c.labelLeftAlign = stackView_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor());
    c.dateLeftAlign = callerDateLabel_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor());
    c.dateTrailing = callerDateLabel_->trailingAnchor().constraintEqualToAnchor(content.trailingAnchor());
    c.countTrailing = callerCountLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(content.trailingAnchor());
    // Regular arrangement only: the count follows the name at exactly 4 points, and the date stays
    // at least 4 points after the count, at a lower priority.
    c.nameCountDateVisual = UXLayoutConstraint::constraintsWithVisualFormat(
        "[Name]-DefaultSpacing@1000-[Count]->=DefaultSpacing@500-[Date]", allMetrics(), allViewsDictionary_);
    c.labelDateVisual = UXLayoutConstraint::constraintsWithVisualFormat("[Label]->=DefaultSpacing@500-[Date]",
                                                                       allMetrics(), allViewsDictionary_);
    builtConstraints_ = true;
    setConstraintsForConfiguration(accessibilityConstraintsEnabled_);
    // When width runs short, the count, date and icon keep their full size, and the name and
    // caller label are the ones that shrink.
    callerCountLabel_->setContentCompressionResistancePriorityForAxis(1000, kHorizontal);
    callerDateLabel_->setContentCompressionResistancePriorityForAxis(1000, kHorizontal);
    callTypeIconView_->setContentCompressionResistancePriorityForAxis(1000, kHorizontal);
    callerNameLabel_->setContentCompressionResistancePriorityForAxis(250, kHorizontal);
    callerLabelLabel_->setContentCompressionResistancePriorityForAxis(250, kHorizontal);
}

// Swaps the constraints that differ between the arrangements. The replacements come without their
// text-size constants, so _updateConstraints must run afterwards; both paths that lead here do
// that.
void XNRecentsTableViewCell::setConstraintsForConfiguration(bool large) {
    auto& content = *contentView();
    auto& c = constraints_;
    // The slots are still empty on the first run, from _buildConstraints.
    for (auto* previous : {&c.nameTrailing, &c.bottom, &c.dateY, &c.countBaseline, &c.iconY, &c.iconX})
        if (*previous) (*previous)->setActive(false);
    for (auto& align : {c.nameLeftAlign, c.labelLeftAlign, c.dateLeftAlign}) align->setActive(false);

    replaceConstraint(c.nameTrailing,
                      large ? callerNameLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(content.trailingAnchor())
                            : callerNameLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(
                                  callerDateLabel_->leadingAnchor()),
                      750);
    // At 999 this yields to a required height set on the content view instead of conflicting with
    // it.
    replaceConstraint(c.bottom,
                      large ? content.bottomAnchor().constraintEqualToAnchor(callerDateLabel_->lastBaselineAnchor())
                            : content.bottomAnchor().constraintEqualToAnchor(stackView_->lastBaselineAnchor()),
                      999);
    // Large: the date goes on a line below the caller label. Regular: it is centred vertically in
    // the row.
    replaceConstraint(c.dateY, large ? callerDateLabel_->lastBaselineAnchor().constraintGreaterThanOrEqualToAnchor(
                                           stackView_->lastBaselineAnchor())
                                     : callerDateLabel_->centerYAnchor().constraintEqualToAnchor(content.centerYAnchor()));
    replaceConstraint(c.countBaseline,
                      callerCountLabel_->lastBaselineAnchor().constraintEqualToAnchor(
                          large ? stackView_->lastBaselineAnchor() : callerNameLabel_->lastBaselineAnchor()));
    replaceConstraint(c.iconY,
                      callTypeIconView_->centerYAnchor().constraintEqualToAnchor(
                          large ? callerDateLabel_->centerYAnchor() : callerNameLabel_->centerYAnchor()),
                      750);
    replaceConstraint(c.iconX, large ? callTypeIconView_->centerXAnchor().constraintEqualToAnchor(content.trailingAnchor(), -9)
                                     : callTypeIconView_->centerXAnchor().constraintEqualToAnchor(content.leadingAnchor(), 17));
    // In the regular arrangement the icon is centred 17 points in, the middle of the 34-point
    // indent kept free for it. In the large one the icon moves to the trailing side, so the text
    // can start at 15.
    double align = large ? 15 : 34;
    for (auto& constraint : {c.nameLeftAlign, c.labelLeftAlign, c.dateLeftAlign}) constraint->setConstant(align);
    callerNameLabel_->setNumberOfLines(large ? 2 : 1);
    if (large) {
        UXLayoutConstraint::deactivateConstraints(c.nameCountDateVisual);
        UXLayoutConstraint::deactivateConstraints(c.labelDateVisual);
        // Here the count follows the caller label instead of the name, and the date is tied to the
        // leading edge, so its trailing tie is released.
        UXLayoutConstraint::activateConstraints({c.dateLeftAlign, c.labelCount, c.countTrailing});
        c.dateTrailing->setActive(false);
    } else {
        UXLayoutConstraint::activateConstraints(c.nameCountDateVisual);
        UXLayoutConstraint::activateConstraints(c.labelDateVisual);
        UXLayoutConstraint::deactivateConstraints({c.dateLeftAlign, c.labelCount, c.countTrailing});
        c.dateTrailing->setActive(true);
    }
    UXLayoutConstraint::activateConstraints({c.nameTrailing, c.bottom, c.dateY, c.countBaseline, c.label, c.top, c.iconY,
                                             c.iconX, c.nameLeftAlign, c.labelLeftAlign});
    content.setNeedsLayout();
}

void XNRecentsTableViewCell::_updateConstraints() {
    // Built once; later calls only refresh the fonts and constants.
    if (!builtConstraints_) _buildConstraints();
    _updateFonts();
    auto& c = constraints_;
    // With no scaling, a regular row is at least 27 + 20 + 13 = 60 points high: top to name
    // baseline, name to caller label, label to bottom. A large row with a one-line name adds
    // another 20 for the date, giving 80.
    c.top->setConstant(scaled(27, UXFontTextStyleBody));
    c.bottom->setConstant(scaled(13, UXFontTextStyleBody));
    c.label->setConstant(scaled(20, UXFontTextStyleSubheadline));
    c.labelCount->setConstant(scaled(3, UXFontTextStyleSubheadline));
    // Reads the label constant set just above, so it must come after it. Zero keeps the date
    // exactly centred in the regular arrangement.
    c.dateY->setConstant(accessibilityConstraintsEnabled_ ? c.label->constant() : 0);
}

void XNRecentsTableViewCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    const std::string category = traitCollection().preferredContentSizeCategory;
    // Other trait changes leave the sizes as they are.
    if (category == previous.preferredContentSizeCategory) return;
    bool large = UXContentSizeCategoryIsAccessibilityCategory(category);
    if (large != accessibilityConstraintsEnabled_) {
        // The flag changes before the rebuild, and _updateConstraints runs last in either case,
        // restoring the constants of replaced constraints and rescaling the rest.
        accessibilityConstraintsEnabled_ = large;
        setConstraintsForConfiguration(large);
    }
    _updateConstraints();
}

void XNRecentsTableViewCell::resetEditingConstants() {
    constraints_.dateTrailing->setConstant(0);
    constraints_.countTrailing->setConstant(0);
    // Only the large arrangement hangs the icon from the trailing edge. In the regular one iconX
    // counts from the leading edge, at 17, and -9 would push the icon out of the content.
    if (accessibilityConstraintsEnabled_) {
        constraints_.iconX->setActive(false);
        constraints_.iconX->setConstant(-9);
        constraints_.iconX->setActive(true);
    }
}

void XNRecentsTableViewCell::setEditingAnimated(bool editing, bool animated) {
    // While the delete confirmation shows, the resting constants apply whatever editing says, and
    // the table's margin is left alone.
    if (showingDeleteConfirmation()) {
        resetEditingConstants();
    } else if (editing) {
        setTableViewMarginWidth(editingMarginWidth, animated);
        // Negative constants pull the views in from the trailing edge: the date by 8 points, the
        // count by 9, and in the large arrangement the icon's centre from 9 to 18.
        constraints_.dateTrailing->setConstant(-8);
        constraints_.countTrailing->setConstant(-9);
        if (accessibilityConstraintsEnabled_) {
            constraints_.iconX->setActive(false);
            constraints_.iconX->setConstant(-18);
            constraints_.iconX->setActive(true);
        }
        if (showingDeleteConfirmation()) resetEditingConstants();
    } else {
        setTableViewMarginWidth(marginWidth, animated);
        resetEditingConstants();
    }
    // Called last, so the base class starts its own change with the new constants already in
    // place.
    UXTableViewCell::setEditingAnimated(editing, animated);
}

void XNRecentsTableViewCell::setTableViewMarginWidth(double width, bool animated) {
    auto table = _tableView();
    // The margin belongs to the table, not to the cell. The first cell to ask changes it, and
    // others asking for the same width return here; a cell outside a table does nothing.
    if (!table || table->_marginWidth() == width) return;
    if (animated)
        UXView::animateWithDuration(0.3, [table, width] { table->_setMarginWidth(width); });
    else
        table->_setMarginWidth(width);
}
