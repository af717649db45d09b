/*
 * Shows one city in a collection view, as a full page or as a card, by stacking a city view over a
 * weather background inside the content view. setCityAndMode is the main entry: it moves the
 * update observer to the new city, adjusts the background for the mode and passes city and mode to
 * the city view. needsUIUpdateAfterReuse_ decides whether a repeated call with the same values may
 * be skipped. Both subviews can be handed out and taken back, so most code here tolerates their
 * absence. Swiping moves the city view aside to uncover a delete button, and scrolling feeds
 * parallax or stagger depending on the mode.
 */
#include "weather/citypage/YBWeatherCollectionViewCell.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/core/KQShared.h"

#include "platform/fs/KQBundle.h"
#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(YBDeleteConfirmationButton)
KQ_REGISTER_CLASS(YBPlaceholderCell)
KQ_REGISTER_CLASS(YBWeatherCollectionViewCell)

namespace {

constexpr UXViewAutoresizing kFlexibleSize = static_cast<UXViewAutoresizing>(
    uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleHeight));

// How far a background moves over the whole parallax range.
double parallaxDistance() { return WeatherGraphicsQuality() > 0 ? -80.0 : -150.0; }

// Changes just the y of the background. The offset is clamped to 0...1 and scaled, so 0.5 moves it
// to -40 when the graphics quality is above 0 and to -75 otherwise. Values outside the range stop
// at the ends, which bounds how far the picture can shift.
void moveBackground(const std::shared_ptr<UXView>& background, double offset)
{
    if (!background) return;
    GRRect frame = background->frame();
    frame.origin.y = std::clamp(offset, 0.0, 1.0) * parallaxDistance();
    background->setFrame(frame);
}

// Puts `view` just below `above` in `parent`, or last when `above` is not there.
void insertBelow(UXView& parent, const std::shared_ptr<UXView>& view, const std::shared_ptr<UXView>& above)
{
    if (above && above->superview().get() == &parent)
        parent.insertSubviewBelowSubview(view, above);
    else
        parent.addSubview(view);
}

// Puts `view` just above `below`, or last when `below` is not in `parent`. Together with
// insertBelow this keeps the background behind the city view whichever of the two arrives first.
void insertAbove(UXView& parent, const std::shared_ptr<UXView>& view, const std::shared_ptr<UXView>& below)
{
    if (below && below->superview().get() == &parent)
        parent.insertSubviewAboveSubview(view, below);
    else
        parent.addSubview(view);
}

}  // namespace

namespace {

// Process-wide, as a new process would start them again in each test.
struct CellProcessState {
    // Negative means not measured yet; 0 is a real measurement of a screen without height.
    double screenHeight = -1.0;
    // Index of the next entry in the performance test's cycle, shared by the cells of the process.
    int performanceTestPosition = 0;
};

CellProcessState& processState()
{
    static CellProcessState state;
    static std::once_flag once;
    // The reset hook is registered once, on first use. It assigns a whole new state, so fields
    // added to the struct are reset with the others.
    std::call_once(once, [] { kq::detail::addTestResetHook([] { state = CellProcessState{}; }); });
    return state;
}

}  // namespace

// Gives a position as a fraction of the screen height, for moveBackground to clamp and scale. A
// cell at y 400 with the content scrolled by 80 on a screen 800 high gives (400 + 80 - 80) / 800 =
// 0.5. The height is read on the first call and kept through the reference.
double YBWeatherCellParallaxOffset(GRRect frame, double offset)
{
    double& screenHeight = processState().screenHeight;
    if (screenHeight < 0) screenHeight = UXScreen::mainScreen()->bounds().height();
    // A screen without height has no parallax.
    if (screenHeight <= 0) return 0;
    return (frame.origin.y + 80.0 - offset) / screenHeight;
}

// MARK: - Delete button

std::shared_ptr<YBDeleteConfirmationButton> YBDeleteConfirmationButton::initWithFrame(GRRect frame)
{
    auto button = std::shared_ptr<YBDeleteConfirmationButton>(new YBDeleteConfirmationButton());
    button->_initWithFrame(frame);
    button->titleLabel_ = UXLabel::initWithFrame({});
    button->titleLabel_->setFont(UXFont::systemFontOfSize(18));
    button->titleLabel_->setTextColor(UXColor::whiteColor());
    button->titleLabel_->setBackgroundColor(UXColor::clearColor());
    button->titleLabel_->setNumberOfLines(0);
    button->titleLabel_->setTextAlignment(UXTextAlignment::Center);
    button->addSubview(button->titleLabel_);
    // Needed because layoutSubviews may give the label a frame wider than the button while the
    // button is only partly uncovered.
    button->setClipsToBounds(true);
    return button;
}

GRSize YBDeleteConfirmationButton::sizeThatFits(GRSize size) const
{
    GRSize label = titleLabel_->sizeThatFits(size);
    // The 30 is the 15 at each side that layoutSubviews leaves around the label.
    return {label.width + 30.0, label.height};
}

void YBDeleteConfirmationButton::layoutSubviews()
{
    UXButton::layoutSubviews();
    GRRect area = bounds();
    // Measures against the final width when one is set. During a swipe the bounds start near zero,
    // and measuring against them would wrap the title differently at each step.
    GRSize label = titleLabel_->sizeThatFits({idealWidth_ > 0 ? idealWidth_ : area.width(), area.height()});
    // Centred within the bounds inset by 15 at each side: cut at both sides when too narrow.
    double inner = area.width() - 30;
    // A label 70 wide in a button 130 wide gets x 15 + (100 - 70) / 2 = 30. In a button 50 wide it
    // gets 15 + (20 - 70) / 2 = -10, so 10 is cut at each side and the text stays centred.
    titleLabel_->setFrame(
        {15 + (inner - label.width) / 2, (area.height() - label.height) / 2, label.width, label.height});
}

// MARK: - Placeholder

std::shared_ptr<YBPlaceholderCell> YBPlaceholderCell::initWithFrame(GRRect frame)
{
    auto cell = std::shared_ptr<YBPlaceholderCell>(new YBPlaceholderCell());
    cell->_initWithFrame(frame);
    cell->setClipsToBounds(true);
    return cell;
}

// Swaps the background, detaching the old one first. Setting the same one again does nothing, and
// null just removes it. The new one goes below the city view if that is already in place.
void YBPlaceholderCell::setBackgroundView(std::shared_ptr<WeatherConditionBackgroundView> background)
{
    if (background == background_) return;
    if (background_) background_->removeFromSuperview();
    background_ = std::move(background);
    if (background_) insertBelow(*this, background_, cityView_);
}

void YBPlaceholderCell::setCityView(std::shared_ptr<YBWeatherCityView> cityView)
{
    if (cityView == cityView_) return;
    if (cityView_) cityView_->removeFromSuperview();
    cityView_ = std::move(cityView);
    // Placed relative to the background, so the order of the two setters does not matter.
    if (cityView_) insertAbove(*this, cityView_, background_);
}

void YBPlaceholderCell::setParallaxOffset(double offset) { moveBackground(background_, offset); }

// MARK: - Cell

std::shared_ptr<YBWeatherCollectionViewCell> YBWeatherCollectionViewCell::initWithFrame(GRRect frame)
{
    auto cell = std::shared_ptr<YBWeatherCollectionViewCell>(new YBWeatherCollectionViewCell());
    cell->_initWithFrame(frame);
    // Runs after the shared pointer exists, because the observer registration needs
    // shared_from_this.
    cell->_initCell();
    return cell;
}

void YBWeatherCollectionViewCell::_initCell()
{
    _setSafeAreaInsetsFrozen(true);
    contentView()->setClipsToBounds(true);
    _createCityView();
    // Makes the first setCityAndMode do its full work even if the city and mode equal the initial
    // values.
    needsUIUpdateAfterReuse_ = true;
    std::weak_ptr<YBWeatherCollectionViewCell> weak =
        std::static_pointer_cast<YBWeatherCollectionViewCell>(shared_from_this());
    unitObserver_ = KQNotificationCenter::defaultCenter().addObserver<YBWeatherCollectionViewCell>(
        weak, kWeatherUserTemperatureUnitDidUpdateNotification, nullptr, nullptr,
        [](YBWeatherCollectionViewCell& cell, const KQNotification&) { cell.refreshForUnitsChange(); });
}

YBWeatherCollectionViewCell::~YBWeatherCollectionViewCell()
{
    KQNotificationCenter::defaultCenter().removeObserver(unitObserver_);
    // Passes the raw pointer, since shared_from_this is no longer usable once destruction has
    // begun.
    if (city_) city_->removeUpdateObserver(this);
}

void YBWeatherCollectionViewCell::_createCityView()
{
    cityView_ = YBWeatherCityView::initWithFrame(contentView()->bounds());
    cityView_->setAutoresizingMask(kFlexibleSize);
    contentView()->addSubview(cityView_);
}

void YBWeatherCollectionViewCell::layoutSubviews()
{
    UXCollectionViewCell::layoutSubviews();
    // The content view follows the cell; its city view and background follow it.
    GRRect area = contentView()->bounds();
    // A city view that has been moved to another parent is left alone. Only the size is changed:
    // the origin holds the swipe's x, and for the background below the parallax y, and resetting
    // it would undo a swipe or scroll in progress.
    if (cityView_ && cityView_->superview() == contentView()) {
        GRRect frame = cityView_->frame();
        cityView_->setFrame({frame.origin.x, frame.origin.y, area.width(), area.height()});
    }
    if (background_ && background_->superview() == contentView()) {
        GRRect frame = background_->frame();
        background_->setFrame({frame.origin.x, frame.origin.y, area.width(), area.height()});
    }
}

// Brings the cell to a city and a mode. Mode 1 is the card and is the one case that creates a
// missing background; modes 0, 2 and 3 work with whatever background is there. Other values leave
// the background as it is but are still passed to the city view.
void YBWeatherCollectionViewCell::setCityAndMode(const std::shared_ptr<City>& city, int64_t mode)
{
    // A repeated call changes nothing unless the reuse flag is up. The checks inside only log that
    // the background is missing or the city view shows something else; they do not repair it.
    if (city == city_ && mode == mode_ && !needsUIUpdateAfterReuse_) {
        if (city && mode == 1 && !background_ && cityView_)
            KQLogDefault(KQLogDefaultHandle(),
                         "we need a background when in card mode and displaying a city, so something might have "
                         "cleared it out without updating the city");
        if (cityView_ && (cityView_->city() != city || cityView_->mode() != mode))
            KQLogDefault(KQLogDefaultHandle(), "the requested city or mode is out of sync with the city view");
        return;
    }
    if (city != city_) {
        // The old city is released before the new one is stored, so the cell observes one city at
        // a time. Either may be null.
        if (city_) city_->removeUpdateObserver(this);
        city_ = city;
        if (city_)
            city_->addUpdateObserver(std::static_pointer_cast<YBWeatherCollectionViewCell>(shared_from_this()));
    }
    mode_ = mode;
    switch (mode) {
    case 0:
        // The background is hidden through its alpha and not removed, so going back to mode 1 can
        // use it again. setBackground restores the alpha when it lets the view go.
        if (background_) {
            background_->setSingleCityLook();
            background_->setAlpha(0);
        }
        if (cityView_) cityView_->resetVerticalScrollOffset();
        break;
    case 1:
        if (!background_) _createBackground();
        // This raises needsUIUpdateAfterReuse_ outside performance tests; the end of this method
        // clears it again.
        _updateBackgroundCondition();
        background_->setMultiCityLook();
        background_->setAlpha(1);
        background_->setCityAnimated(city_, false);
        if (cityView_) contentView()->bringSubviewToFront(cityView_);
        break;
    case 2:
    case 3:
        if (background_) {
            if (mode == 2)
                background_->setMultiCityLook();
            else
                background_->setSingleCityLook();
            background_->setAlpha(1);
            background_->setCityAnimated(city_, false);
        }
        break;
    default:
        break;
    }
    if (!cityView_) {
        needsUIUpdateAfterReuse_ = false;
        return;
    }
    if (mode >= 0 && mode <= 3) cityView_->setStaggerOffset(0);
    cityView_->setMode(mode);
    // Applied again from the stored value, because the city view may have been exchanged since the
    // margin was set.
    cityView_->setTextTopMargin(textTopMargin_);
    cityView_->showCityIsActiveIndex(city_, isActiveCell_);
    needsUIUpdateAfterReuse_ = false;
}

void YBWeatherCollectionViewCell::setTextTopMargin(double margin)
{
    textTopMargin_ = margin;
    if (cityView_) cityView_->setTextTopMargin(margin);
}

void YBWeatherCollectionViewCell::setShouldStackView(bool stacked)
{
    // The flag goes up only when the city view returns true; the next setCityAndMode then runs in
    // full even for the same city and mode.
    if (cityView_ && cityView_->setShouldStackView(stacked)) needsUIUpdateAfterReuse_ = true;
}

void YBWeatherCollectionViewCell::setTransitionProgress(double progress)
{
    if (cityView_) cityView_->setTransitionProgress(progress);
}

void YBWeatherCollectionViewCell::setExtraViews(std::vector<std::shared_ptr<UXView>> views)
{
    // Compares the pointers in order, so the same views in a new order count as a change.
    if (views == extraViews_) return;
    for (const auto& view : extraViews_) view->removeFromSuperview();
    // Cleared before the list is replaced, because the divider was set to the first of the old
    // views. With an empty new list it stays null.
    if (cityView_) cityView_->setBottomDivider(nullptr);
    extraViews_ = std::move(views);
    // The list is stored even without a city view, but the views are attached only to one that is
    // present at this call.
    if (!cityView_) return;
    for (const auto& view : extraViews_) cityView_->addSubview(view);
    if (!extraViews_.empty()) cityView_->setBottomDivider(extraViews_.front());
}

void YBWeatherCollectionViewCell::applyLayoutAttributes(const UXLayoutAttributesRef& attributes)
{
    UXCollectionViewCell::applyLayoutAttributes(attributes);
    if (auto delegate = layoutDelegate()) delegate->configureCellWithLayoutAttributes(*this, attributes);
}

// Turns scrolling into motion inside the cell. In mode 1 the vertical offset drives the
// background's parallax. In mode 0, and only while there is no vertical scroll, the horizontal
// offset drives the stagger.
void YBWeatherCollectionViewCell::setContentOffsetCityViewPanOffset(GRPoint contentOffset, double panOffset)
{
    if (mode_ == 1) {
        setParallaxOffsetIsTransitionOffset(YBWeatherCellParallaxOffset(frame(), contentOffset.y), false);
        if (cityView_) cityView_->setPanOffset(panOffset);
    } else if (mode_ == 0 && contentOffset.y <= std::numeric_limits<double>::epsilon() && cityView_) {
        const double width = UXScreen::mainScreen()->bounds().width();
        const double distance = contentOffset.x - frame().origin.x;
        // Distance from the cell's page in screen widths: a cell at 800 with the content at 700 on
        // a screen 400 wide gives -100 / 400 = -0.25. A distance of exactly 400 gives 1, which the
        // boundary test below turns into 0.
        const double r = width > 0 ? distance / width : 0;
        // On a page boundary the stagger is exactly 0.
        const bool boundary = std::fabs(distance - width * std::floor(r)) <= FLT_EPSILON * std::max(1.0, std::fabs(distance));
        cityView_->setStaggerOffset(boundary ? 0.0 : r);
    }
}

void YBWeatherCollectionViewCell::setParallaxOffsetIsTransitionOffset(double offset, bool isTransitionOffset)
{
    auto delegate = layoutDelegate();
    // While the delegate reports a transition mode other than 0, transition offsets count only
    // with progress strictly between 0 and 1. A missing city view counts as progress 0, so they
    // are ignored then. Offsets from plain scrolling pass false and skip this test.
    if (delegate && delegate->transitionMode() != 0 && isTransitionOffset) {
        const double progress = cityView_ ? cityView_->transitionProgress() : 0;
        if (!(progress > 0 && progress < 1)) return;
    }
    moveBackground(background_, offset);
}

void YBWeatherCollectionViewCell::willTransitionToSizeLayoutOptions(
    GRSize size, std::shared_ptr<YBWeatherCityViewLayoutOptions> options)
{
    if (cityView_) cityView_->willTransitionToSizeLayoutOptions(size, std::move(options));
}

void YBWeatherCollectionViewCell::animateTransitionToSizeLayoutOptions(
    GRSize size, std::shared_ptr<YBWeatherCityViewLayoutOptions> options)
{
    // Finishes pending layout first, so the city view starts the transition from settled frames.
    layoutIfNeeded();
    if (cityView_) cityView_->animateTransitionToSizeLayoutOptions(size, std::move(options));
}

void YBWeatherCollectionViewCell::didTransitionToSize(GRSize size)
{
    if (cityView_) cityView_->didTransitionToSize(size);
}

void YBWeatherCollectionViewCell::refreshForUnitsChange()
{
    // Raised before the null check, so a cell that has lent out its city view still does a full
    // update at the next setCityAndMode.
    needsUIUpdateAfterReuse_ = true;
    if (!cityView_) return;
    cityView_->showCity(city_);
    cityView_->updateExtendedWeather();
}

// MARK: - Background and city view

void YBWeatherCollectionViewCell::_createBackground()
{
    // Writes background_ directly, without detaching a previous one as setBackground does. Both
    // callers therefore check first that there is none.
    auto background = WeatherConditionBackgroundPool::sharedPool()->backgroundForCity(city_);
    background->setFrame(contentView()->bounds());
    background->setAutoresizingMask(kFlexibleSize);
    background_ = background;
    insertBackground();
}

void YBWeatherCollectionViewCell::insertBackground() { insertBelow(*contentView(), background_, cityView_); }

void YBWeatherCollectionViewCell::setBackground(std::shared_ptr<WeatherConditionBackgroundView> background)
{
    if (background == background_) return;
    // A background that already sits under another parent keeps its place and alpha there. One
    // still in this cell is detached and made opaque again, as mode 0 may have left it at alpha 0
    // and its next user expects to see it.
    if (background_ && background_->superview() == contentView()) {
        background_->removeFromSuperview();
        background_->setAlpha(1);
    }
    background_ = std::move(background);
    if (!background_) return;
    background_->setFrame(contentView()->bounds());
    background_->transitionToSize(frame().size);
    background_->setAutoresizingMask(kFlexibleSize);
    insertBackground();
}

// Hands out the next code of a fixed cycle, shared across cells through the process state. After
// index 11 returns 43, the position goes back to 0 and the next call returns 3. The 12 in the wrap
// must match the length of the array.
int64_t YBWeatherCollectionViewCell::_nextPerformanceTestCondition()
{
    static const int64_t kCycle[] = {3, 4, 19, 20, 25, 26, 28, 30, 34, 36, 39, 43};
    int& position = processState().performanceTestPosition;
    int64_t code = kCycle[position];
    if (++position == 12) position = 0;
    return code;
}

void YBWeatherCollectionViewCell::_updateBackgroundCondition()
{
    if (!background_) return;
    // In a performance test the condition comes from the cycle instead of the city, and the reuse
    // flag is left as it was.
    if (UXApplication::sharedApplication()->launchedToTest()) {
        background_->condition()->setCondition(_nextPerformanceTestCondition());
        background_->layer()->addSublayer(background_->condition()->layer());
        return;
    }
    needsUIUpdateAfterReuse_ = true;
    background_->setCityAnimated(city_, true);
}

std::shared_ptr<WeatherConditionBackgroundView> YBWeatherCollectionViewCell::relinquishBackground()
{
    // Made on demand, so a cell that has no background, for instance in mode 0, can still hand one
    // out.
    if (!background_) _createBackground();
    // The local copy keeps the view alive while setBackground drops the cell's own reference; the
    // caller takes over from there.
    auto background = background_;
    setBackground(nullptr);
    return background;
}

std::shared_ptr<YBWeatherCityView> YBWeatherCollectionViewCell::relinquishCityView()
{
    if (!cityView_) return nullptr;
    // Moving out of the member leaves it null, which the null checks elsewhere rely on until
    // useCityView brings a view back.
    auto cityView = std::move(cityView_);
    cityView->removeFromSuperview();
    return cityView;
}

// Takes over a city view, replacing the present one; null is ignored. City, mode and text margin
// are not passed to it here; setCityAndMode does that when it does not return early.
void YBWeatherCollectionViewCell::useCityView(std::shared_ptr<YBWeatherCityView> cityView)
{
    if (!cityView || cityView == cityView_) return;
    if (cityView_) cityView_->removeFromSuperview();
    cityView_ = std::move(cityView);
    cityView_->setFrame(bounds());
    insertAbove(*contentView(), cityView_, background_);
}

// MARK: - Swipe to delete

void YBWeatherCollectionViewCell::beginTracking()
{
    // Remembers where the city view stood when the gesture began, since swipeByOffset takes
    // offsets relative to it. With the button open at -100, a drag of +30 leads to -70.
    deleteSliderOffset_ = cityView_ ? cityView_->frame().origin.x : 0;
}

// Works with deleteButtonWidthForOffset to make the button fill exactly the gap beside the city
// view. Left to right, a content width of 390 and offset -80 give x 310 and width 80; right to
// left, an offset of 80 gives x 0 and width 80.
double YBWeatherCollectionViewCell::deleteButtonOriginXForOffset(double offset)
{
    return UXIsRightToLeft() ? 0.0 : contentView()->bounds().width() + offset;
}

double YBWeatherCollectionViewCell::deleteButtonWidthForOffset(double offset) { return UXIsRightToLeft() ? offset : -offset; }

void YBWeatherCollectionViewCell::swipeByOffset(double offset)
{
    const bool rtl = UXIsRightToLeft();
    // The button is made on the first swipe toward the delete side, negative left to right and
    // positive right to left, and kept afterwards.
    if (!deleteButton_ && (rtl ? offset >= 0 : offset <= 0)) {
        auto self = std::static_pointer_cast<YBWeatherCollectionViewCell>(shared_from_this());
        deleteButton_ = YBDeleteConfirmationButton::confirmationButtonWithTitleTargetSelectorBackgroundColor(
            KQBundle::mainBundle()->localizedStringForKey("Delete_City", std::string(), "Localizable"), self,
            &YBWeatherCollectionViewCell::deleteCity, UXColor::systemRedColor());
        deleteButton_->setAutoresizingMask(UXViewAutoresizing::FlexibleLeftMargin);
    }
    const double height = contentView()->bounds().height();
    // The huge width asks for the title's size without a width limit.
    const double fitting = deleteButton_ ? deleteButton_->sizeThatFits({double(FLT_MAX), height}).width : 0;
    const double cityWidth = cityView_ ? cityView_->frame().size.width : 0;
    const double safeMaxX = cityView_ ? cityView_->safeAreaLayoutFrame().maxX() : 0;
    // Adds the part of the city view beyond its safe area to the button's own width. With 100
    // fitting, a view 390 wide and a safe edge at 346, the result is 100 + 390 - 346 = 144.
    buttonWidth_ = fitting + cityWidth - safeMaxX;
    if (deleteButton_) {
        deleteButton_->setIdealWidth(buttonWidth_);
        contentView()->addSubview(deleteButton_);
        contentView()->bringSubviewToFront(deleteButton_);
        // The city view comes to the front last, so the button lies above the background but under
        // the city view, and is uncovered as that slides away.
        if (cityView_) contentView()->bringSubviewToFront(cityView_);
    }
    double x = deleteSliderOffset_ + offset;
    // The inner min and max keep the lower limit from exceeding the upper one, which std::clamp
    // requires. With a button width of 100 and a start at 0, an offset of -130 stops at -100 and
    // counts as open; -60 stays at -60 and does not.
    x = rtl ? std::clamp(x, 0.0, std::max(0.0, buttonWidth_)) : std::clamp(x, std::min(0.0, -buttonWidth_), 0.0);
    placeSwipe(x);
    showingDeleteUI_ = rtl ? x >= buttonWidth_ : x <= -buttonWidth_;
}

// Moves the city view and sizes the button from the same x, so their edges stay together.
void YBWeatherCollectionViewCell::placeSwipe(double x)
{
    if (cityView_) {
        GRRect frame = cityView_->frame();
        cityView_->setFrame({x, frame.origin.y, frame.size.width, frame.size.height});
    }
    if (deleteButton_)
        deleteButton_->setFrame(
            {deleteButtonOriginXForOffset(x), 0, deleteButtonWidthForOffset(x), contentView()->bounds().height()});
}

void YBWeatherCollectionViewCell::_layoutForShowingDeleteUI(bool show)
{
    // Uses the width from the last swipeByOffset and mirrors it for right to left.
    double x = show ? -buttonWidth_ : 0.0;
    if (UXIsRightToLeft()) x = -x;
    placeSwipe(x);
}

void YBWeatherCollectionViewCell::showDeleteUIAnimated(bool show, bool animated)
{
    // The animation blocks hold the cell weakly, so a running animation does not prolong its life.
    std::weak_ptr<YBWeatherCollectionViewCell> weak =
        std::static_pointer_cast<YBWeatherCollectionViewCell>(shared_from_this());
    UXView::animateWithDuration(
        animated ? 0.2 : 0,
        [weak, show] {
            if (auto self = weak.lock()) self->_layoutForShowingDeleteUI(show);
        },
        [weak, show](bool) {
            auto self = weak.lock();
            // Clean-up belongs to hiding alone. The button is detached but its object is kept, and
            // the next swipe adds it again.
            if (!self || show) return;
            if (self->deleteButton_) self->deleteButton_->removeFromSuperview();
            self->showingDeleteUI_ = false;
        });
}

void YBWeatherCollectionViewCell::deleteCity(UXControl&)
{
    if (auto delegate = this->delegate()) delegate->animateDeletionOfRowWithCell(*this);
}

// MARK: - Updates and reuse

void YBWeatherCollectionViewCell::cityDidStartWeatherUpdate(const std::shared_ptr<City>& city)
{
    // Updates for a city the cell no longer shows are dropped.
    if (city != city_ || !cityView_) return;
    cityView_->cityDidStartWeatherUpdate(city);
}

void YBWeatherCollectionViewCell::cityDidFinishWeatherUpdate(const std::shared_ptr<City>& city)
{
    if (city != city_) return;
    // The background is refreshed even while the city view is lent out.
    if (background_) background_->setCityAnimated(city, true);
    if (cityView_) cityView_->cityDidFinishWeatherUpdate(city);
}

void YBWeatherCollectionViewCell::prepareForReuse()
{
    UXCollectionViewCell::prepareForReuse();
    // A full page with nothing pending keeps its views as they are, so showing the same city again
    // can take the early return in setCityAndMode. Otherwise the flag goes up and the contents are
    // cleared. The city and its observer stay in both cases until another city is set.
    if (mode_ == 0 && !needsUIUpdateAfterReuse_) return;
    needsUIUpdateAfterReuse_ = true;
    showDeleteUIAnimated(false, false);
    if (cityView_) cityView_->prepareForResuse();
    if (background_) {
        // Held locally because setBackground clears the member. That call also detaches the view
        // and restores its alpha, so it has to come before the pool gets it back.
        auto background = background_;
        setBackground(nullptr);
        WeatherConditionBackgroundPool::sharedPool()->giveBackBackground(background);
    }
    layoutDelegate_.reset();
    showingDeleteUI_ = false;
    // Puts the city view back at x 0 directly, so the reset does not depend on when the animation
    // call runs its blocks.
    _layoutForShowingDeleteUI(false);
    if (cityView_) cityView_->setNeedsLayout();
}
