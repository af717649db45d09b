/*
 * Declares the widget's controller, which joins a data provider, a lock listener and the label and
 * ring views. The host asks for an update; on an unlocked device the provider's query answers it,
 * while on a locked one the message is shown and no query starts. The last lock state is kept
 * here, so a repeated lock notice starts no further update. Most views are held weakly, while the
 * provider, listener, fonts, launch button and label constraints are held strongly.
 */
#pragma once

// The activity today widget: today's three rings beside the move, exercise
// and stand lines ("value/goal UNIT"), a message in their place while the
// device is locked, and a tap anywhere opening the fitness app's today page.

#include <functional>
#include <memory>
#include <vector>

#include "fitness-extensions/ringwidget/QYActivityWidgetDataProvider.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/sharing/XJActivityRingView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXWidgetHost.h"

inline constexpr const char QYActivityTodayURL[] = "activitytoday://home";

class QYActivityTodayWidgetViewController : public UXViewController, public UXWidgetProviding {
    KQ_CLASS(QYActivityTodayWidgetViewController, UXViewController)

public:
    static std::shared_ptr<QYActivityTodayWidgetViewController> initWithLayoutNameBundle();
    // What the host's class registry makes.
    static std::shared_ptr<QYActivityTodayWidgetViewController> init() { return initWithLayoutNameBundle(); }
    ~QYActivityTodayWidgetViewController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // The completion can run more than once, as the query stays live. An update made while that
    // query runs gets no call of its own, because results keep going to the first completion.
    void widgetPerformUpdateWithCompletionHandler(UpdateCompletion completion) override;
    // Gives the state last stored here; the listener's deviceIsLocked() is what asks the device
    // afresh.
    bool isDeviceLocked() const { return deviceLocked_; }
    void setDeviceLocked(bool locked);
    void _textSizeDidUpdate(const KQNotification& notification);
    // The active set is kept in labelConstraints_ so that a text size change can deactivate
    // exactly these before a new set replaces them.
    void _constrainLabels();
    void _updateTextWithNewActivitySummary(const XJActivitySummaryRef& summary);
    // A summary's own wheelchair use decides the title; without a summary the stored
    // characteristic does, and nothing stored counts as no wheelchair.
    void _updateStandTitleLabelWithSummary(const XJActivitySummaryRef& summary);
    void _animateCurrentActivitySummary();
    void _renderRingImage();
    void _launchTodaySummary(UXControl& sender);

    // The size table: narrow screens are under 375 points wide.
    struct Metrics {
        double ringDiameter, margin, valueFontSize, contentHeight, exerciseTitleGap, standColumnOffset;
    };
    // The bound is exclusive: 320 gives a 66 point ring, margin 16, font 22 and height 98, while
    // 375 already gives 72, 18, 25 and 110.
    static Metrics metricsForScreenWidth(double width);

    // The accessors that lock a weak pointer give null until the view is assigned and again once
    // it is gone.
    std::shared_ptr<XJActivityRingView> ringView() const { return ringView_.lock(); }
    std::shared_ptr<UXImageView> ringViewSnapshot() const { return ringViewSnapshot_.lock(); }
    std::shared_ptr<UXLabel> moveValueLabel() const { return moveValueLabel_.lock(); }
    std::shared_ptr<UXLabel> exerciseValueLabel() const { return exerciseValueLabel_.lock(); }
    std::shared_ptr<UXLabel> standValueLabel() const { return standValueLabel_.lock(); }
    std::shared_ptr<UXLabel> standTitleLabel() const { return standTitleLabel_.lock(); }
    std::shared_ptr<UXLabel> deviceLockedLabel() const { return deviceLockedLabel_.lock(); }
    std::shared_ptr<UXView> textContainerView() const { return textContainerView_.lock(); }
    const std::shared_ptr<UXButton>& launchAppButton() const { return launchAppButton_; }
    const std::vector<UXLayoutConstraintRef>& labelConstraints() const { return labelConstraints_; }
    const std::shared_ptr<QYActivityWidgetDataProvider>& dataProvider() const { return dataProvider_; }
    const UXFontRef& smallCapsValueFont() const { return smallCapsValueFont_; }

    static std::shared_ptr<XJHealthStore> _healthStore();
    static std::shared_ptr<KVUIFormattingManager> _formattingManager();

protected:
    QYActivityTodayWidgetViewController() = default;

private:
    std::shared_ptr<UXLabel> addLabel(const std::shared_ptr<UXView>& to, const UXColorRef& color, const UXFontRef& font);
    // Small capitals cover the unit alone, and their range counts the attributed string's own
    // units, not bytes: the Turkish "MİN" is four bytes but three units.
    UXAttributedStringRef valueLine(const std::string& value, const std::string& goal, const std::string& unit,
                                    const UXColorRef& color) const;

    std::weak_ptr<XJActivityRingView> ringView_;
    std::weak_ptr<UXImageView> ringViewSnapshot_;
    std::weak_ptr<UXLabel> moveTitleLabel_, moveValueLabel_, exerciseTitleLabel_, exerciseValueLabel_, standTitleLabel_,
        standValueLabel_, deviceLockedLabel_;
    std::shared_ptr<UXLayoutGuide> labelsTopLayoutGuide_, labelsBottomLayoutGuide_;
    UXFontRef valueFont_, smallCapsValueFont_;
    std::weak_ptr<UXView> textContainerView_;
    std::shared_ptr<QYActivityWidgetDataProvider> dataProvider_;
    bool viewHasAppeared_ = false;
    bool deviceLocked_ = false;
    // The lock registration refers to the listener weakly, so this reference is what keeps lock
    // changes arriving.
    std::shared_ptr<_QYActivityWidgetDeviceUnlockStateListener> deviceUnlockedStateListener_;
    std::vector<UXLayoutConstraintRef> labelConstraints_;
    std::shared_ptr<UXButton> launchAppButton_;
    KQObserverToken textSizeObserver_;
};
