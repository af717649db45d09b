#pragma once

// The month overview: the endless calendar filling the screen, a title
// naming the month in the middle of it, and a back item naming the current
// date's month for the screen pushed above. A tap on a day becomes one call
// to the delegate; the current date follows the calendar's selection.
// Subclasses may answer the calendar's accessory requests. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "health/ViewControllers/Calendar/QVCalendarScrollViewController.h"
#include "health/ViewControllers/Today/QVTodayMonthViewControllerDelegate.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXLabel.h"

class QVProfile;

class QVTodayMonthViewController : public XJViewController, public QVCalendarScrollViewControllerDelegate {
    KQ_CLASS(QVTodayMonthViewController, XJViewController)
public:
    // Text alignment values the title understands; any other shows no title.
    static constexpr int64_t kTitleAlignmentCentered = 1;
    static constexpr int64_t kTitleAlignmentNatural = 4;

    static std::shared_ptr<QVTodayMonthViewController> initWithProfileDate(std::shared_ptr<QVProfile> profile, KQDate date);
    // Raises: the screen is made with its profile and date.
    static std::shared_ptr<QVTodayMonthViewController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                               std::shared_ptr<KQObject> bundle);
    ~QVTodayMonthViewController() override;

    void setCurrentDateAnimateIfPossible(const KQDate& date, bool animateIfPossible);
    const KQDate& currentDate() const { return currentDate_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    void setProfile(std::shared_ptr<QVProfile> profile) { profile_ = std::move(profile); }
    int64_t titleAlignment() const { return titleAlignment_; }
    void setTitleAlignment(int64_t alignment) { titleAlignment_ = alignment; }
    const std::shared_ptr<QVCalendarScrollViewController>& calendarScrollViewController() const { return calendar_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    std::shared_ptr<QVTodayMonthViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVTodayMonthViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void calendarScrollViewControllerDidSelectDate(QVCalendarScrollViewController& controller, const KQDate& date) override;
    void calendarScrollViewControllerDidUpdateCenteredMonth(QVCalendarScrollViewController& controller,
                                                            const KQDate& weekStart) override;

    // Month and year with the month in medium weight and the year ultra-light;
    // plain regular 17-point text when either part is missing from the whole.
    static UXAttributedStringRef _titleStringForDate(const KQDate& date);
    static UXAttributedStringRef _titleStringForTexts(const std::string& full, const std::string& month,
                                                      const std::string& year);
    void _didTapBackButton();

protected:
    QVTodayMonthViewController() = default;
    void _initWithProfileDate(std::shared_ptr<QVProfile> profile, KQDate date);

private:
    void _updateBackButton();
    void createTitleLabel();
    void _contentSizeCategoryDidChange();

    std::optional<KQDateComponents> cachedDateComponents_;
    std::weak_ptr<QVTodayMonthViewControllerDelegate> delegate_;
    KQDate currentDate_;
    std::shared_ptr<QVProfile> profile_;
    int64_t titleAlignment_ = 0;
    std::shared_ptr<QVCalendarScrollViewController> calendar_;
    std::shared_ptr<UXLabel> titleLabel_;
    KQObserverToken contentSizeObserver_;
};
