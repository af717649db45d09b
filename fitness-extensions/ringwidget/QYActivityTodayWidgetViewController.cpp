#include "fitness-extensions/ringwidget/QYActivityTodayWidgetViewController.h"

#include <algorithm>
#include <mutex>

#include "fitness/shell/UXFont+QYLargeDynamicFontExtensions.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYActivityTodayWidgetViewController)

namespace {

constexpr double kLockAnimationDuration = 0.15;
constexpr int kAnimationFromCurrentState = 4;
constexpr int kSmallCapsFeature = 38, kUpperToSmallCaps = 1;

std::string localized(const char* key) {
    auto bundle = KQBundle::bundleForClass(QYActivityTodayWidgetViewController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : std::string();
}

double screenWidth() { return UXScreen::mainScreen()->bounds().size.width; }

// The health store's text-key suffix for a wheelchair user, nothing for anyone else.
std::string localizationStringSuffixForWheelchairUser(bool wheelchairUser) {
    return wheelchairUser ? XJHealthStore::localizationStringAdditionForWheelchairUser() : std::string();
}

KQNumberFormatter& integerFormatter() {
    static std::shared_ptr<KQNumberFormatter> formatter = [] {
        auto made = KQNumberFormatter::init();
        made->setNumberStyle(KQNumberFormatterStyle::None);  // rounds halves to even
        made->setMaximumFractionDigits(0);
        return made;
    }();
    return *formatter;
}

std::string integerText(double value) { return integerFormatter().stringFromNumber(KQDecimalNumber::fromDouble(value)).value_or(""); }

}  // namespace

QYActivityTodayWidgetViewController::Metrics QYActivityTodayWidgetViewController::metricsForScreenWidth(double width) {
    if (width < 375) return {66, 16, 22, 98, 22, 100};
    return {72, 18, 25, 110, 20, 112};
}

std::shared_ptr<XJHealthStore> QYActivityTodayWidgetViewController::_healthStore() {
    static std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    return store;
}

std::shared_ptr<KVUIFormattingManager> QYActivityTodayWidgetViewController::_formattingManager() {
    static std::shared_ptr<KVUIFormattingManager> manager =
        KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(_healthStore()));
    return manager;
}

std::shared_ptr<QYActivityTodayWidgetViewController> QYActivityTodayWidgetViewController::initWithLayoutNameBundle() {
    auto controller = std::shared_ptr<QYActivityTodayWidgetViewController>(new QYActivityTodayWidgetViewController());
    controller->dataProvider_ = QYActivityWidgetDataProvider::initWithHealthStore(_healthStore());
    controller->deviceUnlockedStateListener_ = _QYActivityWidgetDeviceUnlockStateListener::init();
    std::weak_ptr<QYActivityTodayWidgetViewController> weak = controller;
    controller->textSizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QYActivityTodayWidgetViewController>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, nullptr,
        [](QYActivityTodayWidgetViewController& self, const KQNotification& n) { self._textSizeDidUpdate(n); });
    return controller;
}

QYActivityTodayWidgetViewController::~QYActivityTodayWidgetViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(textSizeObserver_);
}

std::shared_ptr<UXLabel> QYActivityTodayWidgetViewController::addLabel(const std::shared_ptr<UXView>& to,
                                                                      const UXColorRef& color, const UXFontRef& font) {
    auto label = UXLabel::initWithFrame({});
    label->setTextColor(color);
    label->setFont(font);
    to->addSubview(label);
    return label;
}

void QYActivityTodayWidgetViewController::loadView() {
    UXViewController::loadView();
    std::weak_ptr<QYActivityTodayWidgetViewController> weak =
        std::static_pointer_cast<QYActivityTodayWidgetViewController>(shared_from_this());
    deviceUnlockedStateListener_->setLockedStateChangedHandler([weak](bool locked) {
        auto self = weak.lock();
        if (!self || locked == self->isDeviceLocked()) return;
        KQLogInfo(XJLogActivity(), "New keychain lock state observed: %{public}s", locked ? "locked" : "unlocked");
        self->widgetPerformUpdateWithCompletionHandler([](UXWidgetUpdateResult result) {
            KQLogInfo(XJLogActivity(), "Manually performed update with result: %@", static_cast<int64_t>(result));
        });
    });
    KQLogInfo(XJLogActivity(), "Loading widget view");
    const Metrics m = metricsForScreenWidth(screenWidth());
    auto root = view();
    root->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(30 / 255.0, 30 / 255.0, 31 / 255.0, 1));
    setPreferredContentSize({screenWidth(), m.contentHeight});

    auto ring = XJActivityRingView::initWithFrame({0, 0, m.ringDiameter, m.ringDiameter});
    ring->_setActivityRingViewBackgroundTransparent(true);
    ring->_setActivityRingViewBackgroundColor(UXColor::clearColor());
    root->addSubview(ring);
    ring->_setShouldBypassApplicationStateChecking(true);
    ringView_ = ring;

    auto snapshot = UXImageView::initWithImage(nullptr);
    snapshot->setFrame(ring->frame());
    root->addSubview(snapshot);
    ringViewSnapshot_ = snapshot;

    auto container = UXView::initWithFrame({});
    container->setBackgroundColor(UXColor::clearColor());
    root->addSubview(container);
    textContainerView_ = container;
    labelsTopLayoutGuide_ = UXLayoutGuide::init();
    labelsBottomLayoutGuide_ = UXLayoutGuide::init();
    container->addLayoutGuide(labelsTopLayoutGuide_);
    container->addLayoutGuide(labelsBottomLayoutGuide_);

    auto titleFont = UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline);
    const auto display = KVUINumericDisplayFontOfSize(m.valueFontSize)->fontDescriptor();
    valueFont_ = UXFont::fontWithDescriptorSize(
        display.fontDescriptorByAddingFeature({UXFontFeatureTypeCaseSensitiveLayout, UXFontFeatureSelectorCaseSensitiveLayoutOn}),
        m.valueFontSize);
    smallCapsValueFont_ =
        UXFont::fontWithDescriptorSize(display.fontDescriptorByAddingFeature({kSmallCapsFeature, kUpperToSmallCaps}), m.valueFontSize);

    auto white = UXColor::whiteColor();
    auto moveTitle = addLabel(container, white, titleFont);
    moveTitle->setText(localized("ACTIVITY_RING_TITLE_MOVE"));
    moveTitleLabel_ = moveTitle;
    moveValueLabel_ = addLabel(container, KVUIMetricColors::energyColors()->nonGradientTextColor(), valueFont_);
    auto exerciseTitle = addLabel(container, white, titleFont);
    exerciseTitle->setText(localized("ACTIVITY_RING_TITLE_EXERCISE"));
    exerciseTitleLabel_ = exerciseTitle;
    exerciseValueLabel_ = addLabel(container, KVUIMetricColors::keyColors()->nonGradientTextColor(), valueFont_);
    standTitleLabel_ = addLabel(container, white, titleFont);
    standValueLabel_ = addLabel(container, KVUIMetricColors::sedentaryColors()->nonGradientTextColor(), valueFont_);

    auto locked = addLabel(root, white, qy_largeFontForTextStyle(UXFontTextStyleSubheadline));
    locked->setNumberOfLines(0);
    locked->setText(localized("ACTIVITY_DEVICE_LOCKED"));
    locked->setAlpha(0);
    deviceLockedLabel_ = locked;

    _constrainLabels();
    if (_QYActivityWidgetDeviceUnlockStateListener::deviceIsLocked()) {
        container->setAlpha(0);
        locked->setAlpha(1);
        deviceLocked_ = true;
    }
    _updateTextWithNewActivitySummary(dataProvider_->lastActivitySummary());

    launchAppButton_ = UXButton::initWithFrame({});
    root->addSubview(launchAppButton_);
    launchAppButton_->addTargetActionForControlEvents(
        std::static_pointer_cast<QYActivityTodayWidgetViewController>(shared_from_this()),
        &QYActivityTodayWidgetViewController::_launchTodaySummary, UXControlEvents::TouchUpInside);
}

void QYActivityTodayWidgetViewController::_constrainLabels() {
    if (!labelConstraints_.empty()) {
        UXLayoutConstraint::deactivateConstraints(labelConstraints_);
        labelConstraints_.clear();
    }
    auto container = textContainerView();
    auto moveTitle = moveTitleLabel_.lock(), moveValue = moveValueLabel_.lock(), exerciseTitle = exerciseTitleLabel_.lock(),
         exerciseValue = exerciseValueLabel_.lock(), standTitle = standTitleLabel_.lock(), standValue = standValueLabel_.lock(),
         locked = deviceLockedLabel_.lock();
    if (!container || !moveTitle || !locked) return;
    for (const auto& label : {moveTitle, moveValue, exerciseTitle, exerciseValue, standTitle, standValue, locked})
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
    exerciseValue->setContentCompressionResistancePriorityForAxis(UXLayoutPriorityRequired, 0);

    const Metrics m = metricsForScreenWidth(screenWidth());
    auto gap = [&](const std::shared_ptr<UXLabel>& title) {
        return m.margin + std::max(title->font()->_scaledValueForValue(6), 4.0);
    };
    auto top = labelsTopLayoutGuide_, bottom = labelsBottomLayoutGuide_;
    auto standLeading = standTitle->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor(), m.standColumnOffset);
    standLeading->setPriority(750);
    std::vector<UXLayoutConstraintRef> made = {
        top->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor()),
        top->trailingAnchor().constraintEqualToAnchor(container->trailingAnchor()),
        bottom->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor()),
        bottom->trailingAnchor().constraintEqualToAnchor(container->trailingAnchor()),
        top->topAnchor().constraintEqualToAnchor(container->topAnchor()),
        bottom->bottomAnchor().constraintEqualToAnchor(container->bottomAnchor()),
        top->heightAnchor().constraintEqualToAnchor(bottom->heightAnchor()),
        moveTitle->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor()),
        moveTitle->topAnchor().constraintEqualToAnchor(top->bottomAnchor()),
        moveValue->leadingAnchor().constraintEqualToAnchor(moveTitle->leadingAnchor()),
        moveValue->firstBaselineAnchor().constraintEqualToAnchor(moveTitle->lastBaselineAnchor(), gap(moveTitle)),
        exerciseTitle->leadingAnchor().constraintEqualToAnchor(moveTitle->leadingAnchor()),
        exerciseTitle->firstBaselineAnchor().constraintEqualToAnchor(
            moveValue->lastBaselineAnchor(), exerciseTitle->font()->_scaledValueForValue(m.exerciseTitleGap)),
        exerciseValue->leadingAnchor().constraintEqualToAnchor(moveTitle->leadingAnchor()),
        exerciseValue->firstBaselineAnchor().constraintEqualToAnchor(exerciseTitle->lastBaselineAnchor(), gap(exerciseTitle)),
        exerciseValue->bottomAnchor().constraintEqualToAnchor(bottom->topAnchor()),
        standLeading,
        standTitle->leadingAnchor().constraintGreaterThanOrEqualToAnchor(exerciseValue->trailingAnchor(), 8),
        standTitle->firstBaselineAnchor().constraintEqualToAnchor(exerciseTitle->firstBaselineAnchor()),
        standValue->leadingAnchor().constraintEqualToAnchor(standTitle->leadingAnchor()),
        standValue->firstBaselineAnchor().constraintEqualToAnchor(exerciseValue->firstBaselineAnchor()),
        locked->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor()),
        locked->centerYAnchor().constraintEqualToAnchor(view()->centerYAnchor()),
        locked->trailingAnchor().constraintEqualToAnchor(container->trailingAnchor(), -8),
    };
    UXLayoutConstraint::activateConstraints(made);
    // Constraints are held by every view they name, labels included: keep exactly this run's.
    labelConstraints_ = std::move(made);
}

void QYActivityTodayWidgetViewController::viewWillLayoutSubviews() {
    UXViewController::viewWillLayoutSubviews();
    const Metrics m = metricsForScreenWidth(screenWidth());
    auto root = view();
    auto ring = ringView();
    auto container = textContainerView();
    if (!ring || !container) return;
    ring->setFrame({m.margin, 0, m.ringDiameter, m.ringDiameter});
    ring->setCenter({ring->center().x, root->bounds().size.height / 2});
    const double ringRight = ring->frame().origin.x + ring->frame().size.width;
    container->setFrame({ringRight + m.margin, 0, root->bounds().size.width - ringRight - m.margin, root->bounds().size.height});
    const auto direction = root->semanticContentAttribute();
    if (direction == UXSemanticContentAttribute::ForceRightToLeft ||
        (direction == UXSemanticContentAttribute::Unspecified && UXIsRightToLeft()))
        qy_transformViewsForRightToLeftLanguages({ring, container});
    if (auto snapshot = ringViewSnapshot()) snapshot->setFrame(ring->frame());
    launchAppButton_->setFrame(root->bounds());
}

void QYActivityTodayWidgetViewController::_updateStandTitleLabelWithSummary(const XJActivitySummaryRef& summary) {
    std::string suffix;
    if (summary) {
        suffix = localizationStringSuffixForWheelchairUser(summary->values().wheelchairUse == 2);
        KQLogInfo(XJLogActivity(), "Setting wheelchair loc key addition WITH activity summary: %{public}s", suffix.c_str());
    } else {
        // The fixed addition would title everyone's stand ring for a wheelchair: the stored wheelchair use decides.
        auto stored = _healthStore()->wheelchairUseWithError(nullptr);
        suffix = localizationStringSuffixForWheelchairUser(stored && stored->wheelchairUse() == 2);
        KQLogInfo(XJLogActivity(), "Setting wheelchair loc key addition WITHOUT activity summary: %{public}s", suffix.c_str());
    }
    if (auto label = standTitleLabel()) label->setText(localized(("ACTIVITY_RING_TITLE_STAND" + suffix).c_str()));
}

UXAttributedStringRef QYActivityTodayWidgetViewController::valueLine(const std::string& value, const std::string& goal,
                                                                     const std::string& unit, const UXColorRef& color) const {
    auto bundle = KQBundle::bundleForClass(kqClass());
    const std::string line =
        bundle ? bundle->localizedStringWithFormat("ACTIVITY_SUMMARY_VALUE_FORMAT_%@_%@_%@", "Localizable", value, goal, unit) : "";
    UXTextAttributes whole;
    whole.font = valueFont_;
    whole.foregroundColor = color;
    auto text = UXMutableAttributedString::initWithString(line, whole);
    UXTextAttributes caps = whole;
    caps.font = smallCapsValueFont_;
    text->setAttributesForString(caps, unit);
    return text;
}

void QYActivityTodayWidgetViewController::_updateTextWithNewActivitySummary(const XJActivitySummaryRef& summary) {
    _updateStandTitleLabelWithSummary(summary);
    const std::string empty = localized("ACTIVITY_EMPTY_VALUE");
    std::string move = empty, moveGoal = empty, exercise = empty, exerciseGoal = empty, stand = empty, standGoal = empty;
    auto formatting = _formattingManager();
    if (summary) {
        const auto& v = summary->values();
        auto minutes = [](const XJQuantityRef& q) { return q ? q->doubleValueForUnit(*XJUnit::unitFromString("min")) : 0.0; };
        auto count = [](const XJQuantityRef& q) { return q ? q->doubleValueForUnit(*XJUnit::unitFromString("count")) : 0.0; };
        move = formatting->localizedStringWithActiveEnergy(v.activeEnergyBurned);
        moveGoal = formatting->localizedStringWithActiveEnergy(v.activeEnergyBurnedGoal);
        exercise = integerText(minutes(v.orvaneExerciseTime));
        exerciseGoal = integerText(minutes(v.orvaneExerciseTimeGoal));
        stand = integerText(count(v.orvaneStandHours));
        standGoal = integerText(count(v.orvaneStandHoursGoal));
    }
    const std::string moveUnit = KQLocalizedUppercaseString(formatting->localizedShortActiveEnergyUnitString());
    const std::string exerciseUnit = KQLocalizedUppercaseString(localized("ACTIVITY_SUMMARY_EXERCISE_UNIT"));
    const std::string standUnit = KQLocalizedUppercaseString(localized("ACTIVITY_SUMMARY_STAND_UNIT"));
    if (auto label = moveValueLabel())
        label->setAttributedText(valueLine(move, moveGoal, moveUnit, KVUIMetricColors::energyColors()->nonGradientTextColor()));
    if (auto label = exerciseValueLabel())
        label->setAttributedText(valueLine(exercise, exerciseGoal, exerciseUnit, KVUIMetricColors::keyColors()->nonGradientTextColor()));
    if (auto label = standValueLabel())
        label->setAttributedText(valueLine(stand, standGoal, standUnit, KVUIMetricColors::sedentaryColors()->nonGradientTextColor()));
    view()->setNeedsLayout();
}

void QYActivityTodayWidgetViewController::_animateCurrentActivitySummary() {
    auto ring = ringView();
    if (!ring) return;
    std::weak_ptr<QYActivityTodayWidgetViewController> weak =
        std::static_pointer_cast<QYActivityTodayWidgetViewController>(shared_from_this());
    ring->_setActivitySummaryAnimatedCompletion(dataProvider_->lastActivitySummary(), true, [weak] {
        if (auto self = weak.lock()) self->_renderRingImage();
    });
}

void QYActivityTodayWidgetViewController::_renderRingImage() {
    auto ring = ringView();
    auto snapshot = ringViewSnapshot();
    if (!ring || !snapshot) return;
    ring->setAlpha(1);
    snapshot->setImage(ring->_snapshotImage());
    ring->setAlpha(0);
    snapshot->setAlpha(1);
}

void QYActivityTodayWidgetViewController::setDeviceLocked(bool locked) {
    deviceLocked_ = locked;
    auto container = textContainerView();
    auto label = deviceLockedLabel();
    UXView::animateWithDurationDelayOptions(
        kLockAnimationDuration, 0, static_cast<UXViewAnimationOptions>(kAnimationFromCurrentState),
        [container, label, locked] {
            if (container) container->setAlpha(locked ? 0 : 1);
            if (label) label->setAlpha(locked ? 1 : 0);
        },
        {});
}

void QYActivityTodayWidgetViewController::widgetPerformUpdateWithCompletionHandler(UpdateCompletion completion) {
    const bool locked = _QYActivityWidgetDeviceUnlockStateListener::deviceIsLocked();
    KQLogInfo(XJLogActivity(), "Performing widget update, device %{public}slocked", locked ? "" : "un");
    if (locked) {
        // A query already running goes on: after the unlock its results still
        // reach the host through the update that started it.
        setDeviceLocked(true);
        _updateTextWithNewActivitySummary(nullptr);
        if (completion) completion(UXWidgetUpdateResult::NewData);
        return;
    }
    setDeviceLocked(false);
    std::weak_ptr<QYActivityTodayWidgetViewController> weak =
        std::static_pointer_cast<QYActivityTodayWidgetViewController>(shared_from_this());
    dataProvider_->startRefreshingTodayActivitySummaryWithCompletion([weak, completion](XJActivitySummaryRef summary,
                                                                                        KQErrorRef error) {
        if (auto self = weak.lock()) {
            if (!self->viewHasAppeared_) {
                if (auto ring = self->ringView()) ring->setActivitySummaryAnimated(nullptr, false);
            } else {
                self->_animateCurrentActivitySummary();
            }
            self->_updateTextWithNewActivitySummary(summary);
        }
        if (summary) {
            // The summary is the user's health data: private in the log.
            KQLogInfo(XJLogActivity(), "Got an updated activity summary: %@. Updating widget UI.", summary->description());
            if (completion) completion(UXWidgetUpdateResult::NewData);
        } else {
            KQLogError(XJLogActivity(), "Widget failed to update data with error: %@",
                       error ? error->description() : std::string("(null)"));
            if (completion) completion(UXWidgetUpdateResult::Failed);
        }
    });
}

void QYActivityTodayWidgetViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    if (auto ring = ringView()) ring->setActivitySummaryAnimated(nullptr, false);
}

void QYActivityTodayWidgetViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    viewHasAppeared_ = true;
    if (auto snapshot = ringViewSnapshot()) snapshot->setAlpha(0);
    if (auto ring = ringView()) ring->setAlpha(1);
    if (dataProvider_->lastActivitySummary() && !_QYActivityWidgetDeviceUnlockStateListener::deviceIsLocked()) {
        _animateCurrentActivitySummary();
        _updateTextWithNewActivitySummary(dataProvider_->lastActivitySummary());
    }
}

void QYActivityTodayWidgetViewController::viewWillDisappear(bool animated) {
    UXViewController::viewWillDisappear(animated);
    viewHasAppeared_ = false;
    dataProvider_->stopRefreshingTodayActivitySummary();
    if (auto ring = ringView()) ring->setActivitySummaryAnimated(nullptr, false);
    _updateTextWithNewActivitySummary(nullptr);
    _renderRingImage();
}

void QYActivityTodayWidgetViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    _renderRingImage();
}

void QYActivityTodayWidgetViewController::_textSizeDidUpdate(const KQNotification&) {
    auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline);
    for (const auto& weak : {moveTitleLabel_, exerciseTitleLabel_, standTitleLabel_})
        if (auto label = weak.lock()) label->setFont(font);
    _constrainLabels();
    if (isViewLoaded()) view()->setNeedsLayout();
}

void QYActivityTodayWidgetViewController::_launchTodaySummary(UXControl&) {
    if (auto context = extensionContext()) context->openURLCompletionHandler(QYActivityTodayURL, [](bool) {});
}
