/*
 * Shows one day's activity summary on a gradient card, with a title and a date above the rings
 * widget. A summary enters through setActivitySummaryAnimated, which stamps it with the user's
 * wheelchair use, stores it, and then updates the date label and the widget from the stored copy.
 * The date cache and the wheelchair cache call back into the cell between summaries, and those
 * callbacks work on the same stored state. Frames are set only in layoutSubviews, so changes that
 * affect sizes ask for a new layout.
 */
#include "health/ViewControllers/Today/QVActivityTodayWidgetTableViewCell.h"

#include "health/QVProfile.h"
#include "health/ViewControllers/Today/QVDashboardCardLayout.h"
#include "health/Views/UXLabel+SizingAndPositioning.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QVActivityTodayWidgetTableViewCell)

namespace {
// Looked up in the display type controller to find the units in which the widget shows the two
// energies.
constexpr int64_t kActiveEnergyDisplayType = 8, kBasalEnergyDisplayType = 61;
}

std::shared_ptr<QVActivityTodayWidgetTableViewCell> QVActivityTodayWidgetTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle, std::string) {
    // This form has no profile to take the caches and units from, so it raises; cells are made
    // with the form below.
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithStyleReuseIdentifier",
             "QVActivityTodayWidgetTableViewCell");
}

std::shared_ptr<QVActivityTodayWidgetTableViewCell> QVActivityTodayWidgetTableViewCell::initWithStyleReuseIdentifierProfile(
    UXTableViewCellStyle style, std::string reuseIdentifier, std::shared_ptr<QVProfile> profile) {
    auto cell = std::shared_ptr<QVActivityTodayWidgetTableViewCell>(new QVActivityTodayWidgetTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    cell->profile_ = std::move(profile);
    // The profile must not be null, as it is used here unchecked. Either cache may be null, and
    // the cell then does without its updates.
    cell->healthStore_ = cell->profile_->healthStore();
    cell->dateCache_ = cell->profile_->dateCache();
    cell->wheelchairCache_ = cell->profile_->wheelchairUseCharacteristicCache();
    if (cell->dateCache_) cell->dateCache_->registerObserver(cell);
    if (cell->wheelchairCache_) {
        // The current value is read at registration, as the baseline that the change callback
        // compares with.
        cell->wheelchair_ = cell->wheelchairCache_->isWheelchairUser();
        cell->wheelchairCache_->addObserver(cell);
    }

    cell->card_ = XJGradientView::initWithFrame(cell->contentView()->bounds());
    cell->card_->setTopColorBottomColor(XJActivityCardGradientTopColor(), XJActivityCardGradientBottomColor());
    cell->card_->setCornerRadius(6);
    cell->card_->setOpaque(true);
    cell->card_->setClipsToBounds(true);
    cell->contentView()->addSubview(cell->card_);
    cell->title_ = UXLabel::initWithFrame({});
    cell->title_->setText(XJHealthFrameworkLocalizedString("ACTIVITY_SUMMARY"));
    cell->title_->setTextColor(UXColor::whiteColor());
    cell->title_->setFont(XJTitleLabelFontScaledBy(1));
    cell->card_->addSubview(cell->title_);
    cell->date_ = UXLabel::initWithFrame({});
    cell->date_->setAdjustsFontSizeToFitWidth(true);
    cell->date_->setTextColor(XJActivityCardGrayColor());
    cell->date_->setFont(UXFont::systemFontOfSize(UXFont::defaultPointSizeForTextStyle(UXFontTextStyleCaption1)));
    cell->card_->addSubview(cell->date_);
    cell->separator_ = UXView::initWithFrame({});
    cell->separator_->setBackgroundColor(XJActivityCardGrayColor());
    cell->card_->addSubview(cell->separator_);
    const auto& types = cell->profile_->displayTypeController();
    const auto& units = cell->profile_->unitController();
    cell->widget_ = XJActivityTodayWidgetView::initWithFrameActiveEnergyUnitBasalEnergyUnit(
        cell->card_->bounds(), units->unitForDisplayType(types->displayTypeWithIdentifier(kActiveEnergyDisplayType)),
        units->unitForDisplayType(types->displayTypeWithIdentifier(kBasalEnergyDisplayType)));
    cell->card_->addSubview(cell->widget_);
    return cell;
}

// The date cache holds its observers weakly; the wheelchair cache is told to drop this one.
QVActivityTodayWidgetTableViewCell::~QVActivityTodayWidgetTableViewCell() {
    if (wheelchairCache_) wheelchairCache_->removeObserver(this);
}

void QVActivityTodayWidgetTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const auto gap = marginMode_ == 0                      ? QVDashboardCardGap::Below
                     : marginMode_ == 1 || marginMode_ == 2 ? QVDashboardCardGap::Above
                                                            : QVDashboardCardGap::None;
    // Set before the other frames, because all of them are measured from the card's bounds.
    card_->setFrame(QVDashboardCardFrame(bounds(), gap, card_->frame()));
    const GRSize card = card_->bounds().size;
    // The top 34 points are kept for the title and date: a card of 320 by 200 leaves the widget
    // 320 by 166. A card lower than 34 gives height 0, not a negative one.
    widget_->setFrame({{0, 34}, {card.width, std::max(0.0, card.height - 34)}});
    // One physical pixel high, so a third of a point at scale 3, and inset by 12 on both sides.
    separator_->setFrame({{12, 34}, {card.width - 24, 1 / UXScreen::mainScreen()->scale()}});
    // The title's first baseline 24 below the card's top at the leading side, the date on it at the trailing side.
    title_->sizeToFit();
    moveToXBaselineOffset(*title_, 12, 24);
    // The 36 is three spaces of 12: before the title, between the labels and after the date. With
    // a card 320 wide and a title of 150, the date may take 134 and then starts at 174, 12 past
    // the title's end at 162. The title must have its size before this is worked out.
    sizeToStrictlyFitWidth(*date_, std::max(0.0, card.width - 36 - title_->bounds().size.width));
    moveToXBaselineOffset(*date_, card.width - 12 - date_->bounds().size.width, 24);
}

// A null summary blanks the date label and makes no call to the widget.
void QVActivityTodayWidgetTableViewCell::setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated) {
    if (summary) {
        // The summary shown carries the user's wheelchair use.
        XJActivitySummary::Values values = summary->values();
        // Overwrites whatever the summary came with: 2 for a wheelchair user, 1 for anyone else.
        // The change is made on a copy of the values, from which a new summary is built.
        values.wheelchairUse = wheelchair_ ? 2 : 1;
        // Device, metadata, source and UUID are carried over, so the rebuilt summary keeps the
        // identity of the one passed in.
        XJObject::Common common{summary->device(), summary->metadata(), summary->source(), summary->UUID()};
        summary = XJActivitySummary::activitySummaryWithValues(std::move(values), std::move(common));
        components_ = summary->dateComponents();
    }
    summary_ = std::move(summary);
    // The label and the widget both read summary_, so it has to be stored before these two calls.
    _updateDateLabel();
    _updateActivitySummaryAnimated(animated);
    setNeedsLayout();
}

void QVActivityTodayWidgetTableViewCell::_updateActivitySummaryAnimated(bool animated) {
    // The date cache can call before a first summary has been set.
    if (!summary_) return;
    const auto& types = profile_->displayTypeController();
    // The units are fetched again each time, so a changed unit preference is picked up, and they
    // are set before the summary that is shown in them.
    widget_->setActiveEnergyUnit(profile_->unitController()->unitForDisplayType(types->displayTypeWithIdentifier(kActiveEnergyDisplayType)));
    widget_->setBasalEnergyUnit(profile_->unitController()->unitForDisplayType(types->displayTypeWithIdentifier(kBasalEnergyDisplayType)));
    widget_->setActivitySummaryAnimated(summary_, animated);
}

void QVActivityTodayWidgetTableViewCell::_updateDateLabel() {
    if (!summary_) {
        date_->setText(std::string());
        return;
    }
    // Without a date cache nothing counts as today, which also guards the use of the cache in the
    // next branch. Today's summary with a creation date gets the last-updated text; an earlier
    // day's, or one without a creation date, gets its plain date.
    const bool today = dateCache_ && summary_->dateComponents() == XJDateOfBirthComponentsFromDate(dateCache_->startOfTodayMidnight());
    if (today && summary_->values().creationDate)
        date_->setText(XJLastUpdatedTextWithOptions(*summary_->values().creationDate, 0, *dateCache_));
    else
        date_->setText(XJDateStringWithTemplateNumber(XJDateFromDateComponents(components_), 7));
}

void QVActivityTodayWidgetTableViewCell::dateCacheDidUpdateOnNotification(XJDateCache&, const std::string&) {
    // Hands the stored summary to the widget again, with the units read anew.
    _updateActivitySummaryAnimated(true);
    setNeedsLayout();
}

void QVActivityTodayWidgetTableViewCell::wheelchairUseCharacteristicCacheWheelchairUsageDidChange(XJWheelchairUseCharacteristicCache&,
                                                                                                 bool wheelchairUser) {
    if (wheelchairUser == wheelchair_) return;
    // Kept as well as passed on, because the next summary is stamped from this field.
    wheelchair_ = wheelchairUser;
    widget_->setIsWheelchairUser(wheelchairUser);
}
