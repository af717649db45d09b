/*
 * Runs the month screen around one embedded calendar and keeps the title and the back item in step
 * with it. A day picked in the calendar becomes the current date, renames the back item and goes
 * on to the delegate, while scrolling to another month changes the title and leaves the current
 * date alone. Construction makes the calendar and hooks up its callbacks; the views are joined
 * later, in viewDidLoad. The title alignment is read when the title is built and again on month
 * changes, so a different value has to be set before the view loads.
 */
#include "health/ViewControllers/Calendar/QVTodayMonthViewController.h"

#include "health/QVProfile.h"
#include "health/ViewControllers/Calendar/QVCalendarMetrics.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVTodayMonthViewController)

std::shared_ptr<QVTodayMonthViewController> QVTodayMonthViewController::initWithProfileDate(std::shared_ptr<QVProfile> profile,
                                                                                           KQDate date)
{
    // The object needs a shared owner before the second step runs, because that step hands out
    // weak references to it.
    std::shared_ptr<QVTodayMonthViewController> made(new QVTodayMonthViewController());
    made->_initWithProfileDate(std::move(profile), date);
    return made;
}

std::shared_ptr<QVTodayMonthViewController> QVTodayMonthViewController::initWithLayoutNameBundle(std::optional<std::string>,
                                                                                                std::shared_ptr<KQObject>)
{
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithLayoutName:bundle:",
             "QVTodayMonthViewController");
    return nullptr;
}

QVTodayMonthViewController::~QVTodayMonthViewController()
{
    KQNotificationCenter::defaultCenter().removeObserver(contentSizeObserver_);
}

void QVTodayMonthViewController::_initWithProfileDate(std::shared_ptr<QVProfile> profile, KQDate date)
{
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    profile_ = std::move(profile);
    currentDate_ = date;
    // Reads profile_ and currentDate_, so both are set before this call.
    _updateBackButton();
    calendar_ = QVCalendarScrollViewController::initWithSelectedDate(currentDate_);
    calendar_->setDelegate(kq::weakAs<QVCalendarScrollViewControllerDelegate>(this));
    addChildViewController(calendar_);
    titleAlignment_ = kTitleAlignmentNatural;
    // The handler reaches the controller through a weak reference, so the registration does not
    // keep the screen alive. The token is kept for the destructor, which removes the observer with
    // it.
    contentSizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVTodayMonthViewController>(
        kq::weakSelf(this), UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QVTodayMonthViewController& self, const KQNotification&) { self._contentSizeCategoryDidChange(); });
}

void QVTodayMonthViewController::setCurrentDateAnimateIfPossible(const KQDate& date, bool animateIfPossible)
{
    // The delegate is not told from here, and the title is left until the calendar reports a new
    // centred month.
    currentDate_ = date;
    _updateBackButton();
    calendar_->scrollToDate(date, animateIfPossible);
}

void QVTodayMonthViewController::_updateBackButton()
{
    // Without a profile or its date cache the name falls back to the month and year text, which
    // needs no cache.
    const std::string title = profile_ && profile_->dateCache()
                                  ? XJRelativeMonthAndYearStringForDate(currentDate_, *profile_->dateCache())
                                  : XJLocalizedStringForDateWithTemplate(currentDate_, 4);
    // The item is held by this controller's own navigation item, so a strong capture would form a
    // cycle and keep the screen alive.
    auto weakSelf = kq::weakSelf(this);
    navigationItem()->setBackBarButtonItem(
        UXBarButtonItem::initWithTitleStyleAction(title, UXBarButtonItemStyle::Plain, [weakSelf](UXBarButtonItem&) {
            if (auto self = weakSelf.lock()) self->_didTapBackButton();
        }));
}

void QVTodayMonthViewController::_didTapBackButton()
{
    if (auto d = delegate()) d->didTapBackButtonForMonthViewController(*this);
}

void QVTodayMonthViewController::viewDidLoad()
{
    XJViewController::viewDidLoad();
    view()->addSubview(calendar_->view());
    calendar_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    createTitleLabel();
}

void QVTodayMonthViewController::createTitleLabel()
{
    if (titleAlignment_ == kTitleAlignmentCentered) {
        navigationItem()->setTitle(XJLocalizedStringForDateWithTemplate(currentDate_, 0));
    } else if (titleAlignment_ == kTitleAlignmentNatural) {
        titleLabel_ = UXLabel::initWithFrame(GRRect());
        titleLabel_->setAttributedText(_titleStringForDate(currentDate_));
        titleLabel_->sizeToFit();
        navigationItem()->setLeftBarButtonItemAnimated(UXBarButtonItem::initWithCustomView(titleLabel_), false);
    }
}

void QVTodayMonthViewController::viewWillLayoutSubviews()
{
    XJViewController::viewWillLayoutSubviews();
    calendar_->view()->setFrame(view()->bounds());
}

void QVTodayMonthViewController::calendarScrollViewControllerDidSelectDate(QVCalendarScrollViewController&, const KQDate& date)
{
    // The state is brought up to date before the delegate runs, so a delegate that reads
    // currentDate() or pushes a screen finds the new day and its back item.
    currentDate_ = date;
    _updateBackButton();
    if (auto d = delegate()) d->monthViewControllerDidSelectDate(*this, date);
}

void QVTodayMonthViewController::calendarScrollViewControllerDidUpdateCenteredMonth(QVCalendarScrollViewController&,
                                                                                    const KQDate& weekStart)
{
    const auto& calendar = profile_ && profile_->dateCache() ? profile_->dateCache()->calendar() : calendar_->dateCache()->calendar();
    const KQDateComponents all = calendar->componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth, weekStart);
    // Copying just the year and month makes weeks of the same month compare equal. After 3 March
    // 2024 is reported, 10 March gives year 2024, month 3 again and returns early, while 7 April
    // gives month 4 and renames the title. The cache starts empty, so the first report gets
    // through.
    const KQDateComponents month{.year = all.year, .month = all.month};
    if (cachedDateComponents_ == month) return;
    if (titleAlignment_ == kTitleAlignmentCentered) {
        navigationItem()->setTitle(XJLocalizedStringForDateWithTemplate(weekStart, 0));
    } else if (titleAlignment_ == kTitleAlignmentNatural && titleLabel_) {
        titleLabel_->setAttributedText(_titleStringForDate(weekStart));
        titleLabel_->sizeToFit();
    }
    cachedDateComponents_ = month;
}

UXAttributedStringRef QVTodayMonthViewController::_titleStringForDate(const KQDate& date)
{
    return _titleStringForTexts(XJLocalizedStringForDateWithTemplate(date, 4), XJLocalizedStringForDateWithTemplate(date, 3),
                                XJLocalizedStringForDateWithTemplate(date, 0));
}

UXAttributedStringRef QVTodayMonthViewController::_titleStringForTexts(const std::string& full, const std::string& month,
                                                                      const std::string& year)
{
    auto text = UXMutableAttributedString::initWithString(full);
    // For "March 2024" with the parts "March" and "2024", the ranges start at 0 and 6 and have
    // lengths 5 and 4. An empty part counts as not found, which leads to the plain style below.
    const auto monthRange = month.empty() ? std::nullopt : text->rangeOfString(month);
    const auto yearRange = year.empty() ? std::nullopt : text->rangeOfString(year);
    UXTextAttributes plain;
    plain.foregroundColor = UXColor::blackColor();
    if (!monthRange || !yearRange) {
        plain.font = UXFont::systemFontOfSizeWeight(17, UXFontWeight::Regular);
        text->setAttributesRange(plain, UXRange{0, text->length()});
        return text->immutableCopy();
    }
    // The colour goes on the whole text first; the later calls add a font to their own ranges and
    // leave the colour in place.
    text->setAttributesRange(plain, UXRange{0, text->length()});
    const double size = QVCalendarBodyScaledValue(17, UXContentSizeCategoryAccessibilityExtraLarge);
    UXTextAttributes medium, light;
    medium.font = UXFont::systemFontOfSizeWeight(size, UXFontWeight::Medium);
    light.font = UXFont::systemFontOfSizeWeight(size, UXFontWeight::UltraLight);
    text->addAttributesRange(medium, *monthRange);
    text->addAttributesRange(light, *yearRange);
    return text->immutableCopy();
}

void QVTodayMonthViewController::_contentSizeCategoryDidChange()
{
    // A text size change reaches the delegate through the same call as a tap, with the current
    // date unchanged.
    if (auto d = delegate()) d->monthViewControllerDidSelectDate(*this, currentDate_);
}
