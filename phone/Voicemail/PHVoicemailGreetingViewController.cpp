#include "phone/Voicemail/PHVoicemailGreetingViewController.h"

#include <cmath>

#include "phone/PhoneApplication.h"
#include "phone/Voicemail/PHVoicemailPlayerController.h"
#include "phone/incall/PHAudioDeviceController.h"
#include "phone/Voicemail/VMVoicemailText.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQUnavailable.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(PHVoicemailGreetingPlaybackCell)
KQ_REGISTER_CLASS(PHVoicemailGreetingSliderCell)
KQ_REGISTER_CLASS(PHVoicemailGreetingViewController)

namespace {

constexpr const char kSelectionCellIdentifier[] = "kPHVoicemailGreetingSelectionCellIdentifier";
constexpr const char kPlaybackCellIdentifier[] = "kPHVoicemailGreetingPlaybackCellIdentifier";



double bodyScaled(double value) {
    auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    return font ? std::ceil(font->_scaledValueForValue(value)) : value;
}

bool accessibilitySize() {
    return UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory());
}

}  // namespace

// ---- the playback cell

std::shared_ptr<PHVoicemailGreetingPlaybackCell> PHVoicemailGreetingPlaybackCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::optional<std::string> identifier) {
    auto cell = std::shared_ptr<PHVoicemailGreetingPlaybackCell>(new PHVoicemailGreetingPlaybackCell());
    cell->_initWithStyleReuseIdentifier(style, identifier.value_or(""));
    std::weak_ptr<PHVoicemailGreetingPlaybackCell> weak = cell;
    cell->sizeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXContentSizeCategoryDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto live = weak.lock()) live->handleContentSizeCategoryChange();
        });
    cell->setSeparatorInset({});
    cell->setDirectionalLayoutMargins({});
    cell->setPreservesSuperviewLayoutMargins(false);
    cell->accessibilityConstraintsEnabled_ = accessibilitySize();
    auto make = [&](const char* key, UXTextAlignment alignment) {
        auto button = UXButton::initWithFrame({});
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        button->setTitleForState(VMVoicemailText(key), UXControlState::Normal);
        button->titleLabel()->setTextAlignment(alignment);
        button->setContentHuggingPriorityForAxis(1000, 1);
        button->setContentCompressionResistancePriorityForAxis(1000, 0);
        button->setContentCompressionResistancePriorityForAxis(1000, 1);
        button->setCharge(-0.75);
        button->titleLabel()->setFont(KJFonts::shortBodyFont());
        button->setTitleColorForState(cell->accessibilityHigherContrastTintColorForColor(cell->_effectiveTintColor()),
                                      UXControlState::Normal);
        button->setTitleColorForState(cell->accessibilityHigherContrastTintColorForColor(UXColor::systemGrayColor()),
                                      UXControlState::Disabled);
        cell->contentView()->addSubview(button);
        return button;
    };
    cell->playStopButton_ = make("PLAY", UXTextAlignment::Left);
    cell->recordStopButton_ = make("RECORD", UXTextAlignment::Right);
    cell->playStopButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto live = weak.lock())
                if (auto d = live->delegate()) d->playStopButtonTapped();
        },
        UXControlEvents::TouchUpInside);
    cell->recordStopButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto live = weak.lock())
                if (auto d = live->delegate()) d->recordStopButtonTapped();
        },
        UXControlEvents::TouchUpInside);
    cell->buildConstraints();
    return cell;
}

PHVoicemailGreetingPlaybackCell::~PHVoicemailGreetingPlaybackCell() {
    delegate_.reset();
    KQNotificationCenter::defaultCenter().removeObserver(sizeObserver_);
}

double PHVoicemailGreetingPlaybackCell::rowHeight() { return bodyScaled(accessibilitySize() ? 86 : 43); }

void PHVoicemailGreetingPlaybackCell::setEnabled(bool enabled) {
    playStopButton_->setEnabled(enabled);
    recordStopButton_->setEnabled(enabled);
}

void PHVoicemailGreetingPlaybackCell::buildRecordStopXConstraint() {
    if (recordStopXConstraint) UXLayoutConstraint::deactivateConstraints({recordStopXConstraint});
    recordStopXConstraint = accessibilityConstraintsEnabled_
                                ? recordStopButton_->leftAnchor().constraintEqualToAnchor(playStopButton_->leftAnchor())
                                : recordStopButton_->rightAnchor().constraintEqualToAnchor(contentView()->rightAnchor());
    UXLayoutConstraint::activateConstraints({recordStopXConstraint});
}

void PHVoicemailGreetingPlaybackCell::buildConstraints() {
    if (!builtConstraints_) {
        auto& content = contentView();
        playStopYConstraint = playStopButton_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor());
        recordStopYConstraint = recordStopButton_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor());
        UXLayoutConstraint::activateConstraints(
            {playStopYConstraint, playStopButton_->bottomAnchor().constraintLessThanOrEqualToAnchor(content->bottomAnchor()),
             playStopButton_->leftAnchor().constraintEqualToAnchor(content->leftAnchor(), 15), recordStopYConstraint});
        builtConstraints_ = true;
    }
    if (!recordStopXConstraint) buildRecordStopXConstraint();
    updateConstants();
}

void PHVoicemailGreetingPlaybackCell::updateConstants() {
    if (accessibilityConstraintsEnabled_) {
        recordStopXConstraint->setConstant(0);
        playStopYConstraint->setConstant(-0.25 * rowHeight());
        recordStopYConstraint->setConstant(0.25 * rowHeight());
    } else {
        recordStopXConstraint->setConstant(-15);
        playStopYConstraint->setConstant(0);
        recordStopYConstraint->setConstant(0);
    }
}

void PHVoicemailGreetingPlaybackCell::handleContentSizeCategoryChange() {
    bool accessible = accessibilitySize();
    if (accessible != accessibilityConstraintsEnabled_) {
        accessibilityConstraintsEnabled_ = accessible;
        buildRecordStopXConstraint();
    }
    buildConstraints();
    setNeedsLayout();
}

// ---- the slider cell

std::shared_ptr<PHVoicemailGreetingSliderCell> PHVoicemailGreetingSliderCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::optional<std::string> identifier) {
    auto cell = std::shared_ptr<PHVoicemailGreetingSliderCell>(new PHVoicemailGreetingSliderCell());
    cell->_initKJTableViewCell(style, identifier.value_or(""));
    return cell;
}

std::string PHVoicemailGreetingSliderCell::reuseIdentifier() { return KQFormat("%@ReuseIdentifier", kqClass()->name()); }

void PHVoicemailGreetingSliderCell::commonInit() {
    KJTableViewCell::commonInit();
    setDirectionalLayoutMargins({});
    setSeparatorInset({});
    setPreservesSuperviewLayoutMargins(false);
}

void PHVoicemailGreetingSliderCell::loadContentView() {
    progressView_ = UXProgressView::initWithFrame({});
    progressView_->setProgressViewStyle(0);
    progressView_->setProgress(0);
    progressView_->setProgressTintColor(UXColor::systemRedColor());
    progressView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    timelineSlider_ = VMPlayerTimelineSlider::init();
    timelineSlider_->setAlpha(0);
    timelineSlider_->setLabelsEnabled(false);
    timelineSlider_->setTranslatesAutoresizingMaskIntoConstraints(false);
    timelineSlider_->setDelegate(std::dynamic_pointer_cast<VMPlayerTimelineSliderDelegate>(shared_from_this()));
    contentView()->addSubview(progressView_);
    contentView()->addSubview(timelineSlider_);
}

double PHVoicemailGreetingSliderCell::progressViewHeightAnchorConstraintConstant() const {
    return isAccessiblityConstraintsEnabled() ? 14 : 7;
}

void PHVoicemailGreetingSliderCell::loadConstraints() {
    auto& content = contentView();
    progressViewLeadingAnchorConstraint = progressView_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 15);
    progressViewTrailingAnchorConstraint = content->trailingAnchor().constraintEqualToAnchor(progressView_->trailingAnchor(), 15);
    progressViewCenterYAnchorConstraint = progressView_->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor());
    progressViewHeightAnchorConstraint = progressView_->heightAnchor().constraintEqualToConstant(progressViewHeightAnchorConstraintConstant());
    timelineSliderLeadingAnchorConstraint = timelineSlider_->leadingAnchor().constraintEqualToAnchor(progressView_->leadingAnchor());
    timelineSliderTrailingAnchorConstraint = timelineSlider_->trailingAnchor().constraintEqualToAnchor(progressView_->trailingAnchor());
    timelineSliderCenterYAnchorConstraint = timelineSlider_->centerYAnchor().constraintEqualToAnchor(progressView_->centerYAnchor());
    // Each named as the member that keeps it, so a layout dump names it.
    const std::pair<UXLayoutConstraintRef*, const char*> named[] = {
        {&progressViewLeadingAnchorConstraint, "progressViewLeadingAnchorConstraint"},
        {&progressViewTrailingAnchorConstraint, "progressViewTrailingAnchorConstraint"},
        {&progressViewCenterYAnchorConstraint, "progressViewCenterYAnchorConstraint"},
        {&progressViewHeightAnchorConstraint, "progressViewHeightAnchorConstraint"},
        {&timelineSliderLeadingAnchorConstraint, "timelineSliderLeadingAnchorConstraint"},
        {&timelineSliderTrailingAnchorConstraint, "timelineSliderTrailingAnchorConstraint"},
        {&timelineSliderCenterYAnchorConstraint, "timelineSliderCenterYAnchorConstraint"},
    };
    for (const auto& [constraint, name] : named) (*constraint)->setIdentifier(name);
    UXLayoutConstraint::activateConstraints({progressViewLeadingAnchorConstraint, progressViewTrailingAnchorConstraint,
                                             progressViewCenterYAnchorConstraint, progressViewHeightAnchorConstraint,
                                             timelineSliderLeadingAnchorConstraint, timelineSliderTrailingAnchorConstraint,
                                             timelineSliderCenterYAnchorConstraint});
}

void PHVoicemailGreetingSliderCell::unloadConstraints() {
    KJTableViewCell::unloadConstraints();
    UXLayoutConstraint::deactivateConstraints({progressViewLeadingAnchorConstraint, progressViewTrailingAnchorConstraint,
                                               progressViewCenterYAnchorConstraint, progressViewHeightAnchorConstraint,
                                               timelineSliderLeadingAnchorConstraint, timelineSliderTrailingAnchorConstraint,
                                               timelineSliderCenterYAnchorConstraint});
}

void PHVoicemailGreetingSliderCell::updateConstraintsConstants() {
    if (progressViewHeightAnchorConstraint)
        progressViewHeightAnchorConstraint->setConstant(progressViewHeightAnchorConstraintConstant());
}

void PHVoicemailGreetingSliderCell::fade(double progressAlpha) {
    lastFade_ = kFadeDuration;
    std::weak_ptr<PHVoicemailGreetingSliderCell> weak = kq::as<PHVoicemailGreetingSliderCell>(shared_from_this());
    UXView::animateWithDuration(kFadeDuration, [weak, progressAlpha] {
        auto cell = weak.lock();
        if (!cell) return;
        cell->progressView_->setAlpha(progressAlpha);
        cell->timelineSlider_->setAlpha(1 - progressAlpha);
    });
}

void PHVoicemailGreetingSliderCell::showProgressView() { fade(1); }
void PHVoicemailGreetingSliderCell::showTimelineSlider() { fade(0); }

void PHVoicemailGreetingSliderCell::playerTimelineSliderDidChangeElapsedTime(VMPlayerTimelineSlider&, double elapsedTime) {
    PHVoicemailPlayerController::sharedPlayerController()->seekToTime(MDTimeMake(static_cast<int64_t>(elapsedTime), 1));
}

// ---- the screen

std::shared_ptr<PHVoicemailGreetingViewController> PHVoicemailGreetingViewController::initWithAccount(VMAccountRef account) {
    auto screen = std::shared_ptr<PHVoicemailGreetingViewController>(new PHVoicemailGreetingViewController());
    screen->_initTableViewController(UXTableViewStyle::Grouped);
    screen->account_ = std::move(account);
    std::weak_ptr<PHVoicemailGreetingViewController> weak = screen;
    screen->deactivationObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        PhoneApplicationDeactivatedNotification, nullptr, nullptr, [weak](const KQNotification& n) {
            if (auto live = weak.lock()) live->handlePhoneApplicationDeactivatedNotification(n);
        });
    return screen;
}

std::shared_ptr<PHVoicemailGreetingViewController> PHVoicemailGreetingViewController::init() {
    return KQSelectors::unavailableInitializer<PHVoicemailGreetingViewController>("init");
}

std::shared_ptr<PHVoicemailGreetingViewController> PHVoicemailGreetingViewController::initWithStyle(UXTableViewStyle) {
    return KQSelectors::unavailableInitializer<PHVoicemailGreetingViewController>("initWithStyle:");
}

std::shared_ptr<PHVoicemailGreetingViewController> PHVoicemailGreetingViewController::initWithCoder() {
    return KQSelectors::unavailableInitializer<PHVoicemailGreetingViewController>("initWithCoder:");
}

std::shared_ptr<PHVoicemailGreetingViewController> PHVoicemailGreetingViewController::initWithLayoutNameBundle(
    std::optional<std::string>, std::shared_ptr<KQObject>) {
    return KQSelectors::unavailableInitializer<PHVoicemailGreetingViewController>("initWithLayoutName:bundle:");
}

PHVoicemailGreetingViewController::~PHVoicemailGreetingViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(deactivationObserver_);
}

std::shared_ptr<PHVoicemailGreetingViewController> PHVoicemailGreetingViewController::self() {
    return std::static_pointer_cast<PHVoicemailGreetingViewController>(shared_from_this());
}

void PHVoicemailGreetingViewController::viewDidLoad() {
    PHTableViewController::viewDidLoad();
    auto table = tableView();
    table->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(self()));
    table->metrics().automaticRowHeight = true;
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) { return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); },
        kSelectionCellIdentifier);
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) { return PHVoicemailGreetingSliderCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); },
        PHVoicemailGreetingSliderCell::reuseIdentifier());
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) { return PHVoicemailGreetingPlaybackCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); },
        kPlaybackCellIdentifier);
    auto item = navigationItem();
    item->setTitle(VMVoicemailText("GREETING"));
    std::weak_ptr<PHVoicemailGreetingViewController> weak = self();
    item->setLeftBarButtonItemAnimated(UXBarButtonItem::initWithTitleStyleAction(VMMainBundleText("CANCEL", "General"), UXBarButtonItemStyle::Plain,
                                                                                 [weak](UXBarButtonItem&) {
                                                                                     if (auto s = weak.lock()) s->_cancelButtonTapped();
                                                                                 }),
                                       false);
    saveItem_ = UXBarButtonItem::initWithTitleStyleAction(VMVoicemailText(presentedFromSetup_ ? "DONE" : "SAVE"),
                                                          UXBarButtonItemStyle::Done, [weak](UXBarButtonItem&) {
                                                              if (auto s = weak.lock()) s->_saveButtonTapped();
                                                          });
    auto spinner = UXActivityIndicatorView::initWithFrame({});
    spinner->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::Gray);
    spinner->startAnimating();
    progressItem_ = UXBarButtonItem::initWithCustomView(spinner);
    item->setRightBarButtonItemAnimated(saveItem_, false);
    saveItem_->setEnabled(presentedFromSetup_);
    item->setPrompt(VMVoicemailText("GREETING_PROMPT"));
    greetingModel_ = PHVoicemailGreetingModel::initWithAccount(account_);
    greetingModel_->setDelegate(std::static_pointer_cast<PHVoicemailGreetingModelDelegate>(self()));
    greetingModel_->fetchGreeting();
}

void PHVoicemailGreetingViewController::viewWillAppear(bool animated) {
    PHTableViewController::viewWillAppear(animated);
    _selectCell({0, greetingModel_ && greetingModel_->selectedGreetingType() == 2 ? 1 : 0});
}

int64_t PHVoicemailGreetingViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    return section == 0 || section == 1 ? 2 : 0;
}

std::shared_ptr<UXTableViewCell> PHVoicemailGreetingViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                UXIndexPath path) {
    auto invalid = [&] {
        WXAssertionFailure(KQFormat("Asked for table view cell at index path with section %ld row %ld, which is invalid",
                                    static_cast<long>(path.section), static_cast<long>(path.row)));
        return std::shared_ptr<UXTableViewCell>();
    };
    if (path.section == 0) {
        if (path.row != 0 && path.row != 1) return invalid();
        auto cell = table.dequeueReusableCellWithIdentifier(kSelectionCellIdentifier);
        cell->textLabel()->setText(VMVoicemailText(path.row == 0 ? "DEFAULT_GREETING_TITLE" : "CUSTOM_GREETING_TITLE"));
        if (table.indexPathForSelectedRow() == path) cell->setAccessoryType(UXTableViewCellAccessoryType::Checkmark);
        selectionCells_[path.row] = cell;
        return cell;
    }
    if (path.section != 1) return invalid();
    if (path.row == 1) {
        if (!playbackCell_) {
            playbackCell_ = kq::as<PHVoicemailGreetingPlaybackCell>(table.dequeueReusableCellWithIdentifier(kPlaybackCellIdentifier));
            playbackCell_->setDelegate(std::static_pointer_cast<PHVoicemailGreetingPlaybackCellDelegate>(self()));
            playbackCell_->setSelectionStyle(UXTableViewCellSelectionStyle::None);
        }
        return playbackCell_;
    }
    if (!sliderCell_) {
        sliderCell_ = kq::as<PHVoicemailGreetingSliderCell>(table.dequeueReusableCellWithIdentifier(PHVoicemailGreetingSliderCell::reuseIdentifier()));
        sliderCell_->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    }
    return sliderCell_;
}

std::optional<double> PHVoicemailGreetingViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (path.section == 0) return bodyScaled(43);
    if (path.section == 1) return path.row == 1 ? PHVoicemailGreetingPlaybackCell::rowHeight() : 43;
    return 0;
}

std::shared_ptr<PHVoicemailGreetingSliderCell> PHVoicemailGreetingViewController::sliderCell() {
    return kq::as<PHVoicemailGreetingSliderCell>(tableView()->cellForRowAtIndexPath({1, 0}));
}

std::shared_ptr<PHVoicemailGreetingPlaybackCell> PHVoicemailGreetingViewController::playbackControlsCell() {
    return kq::as<PHVoicemailGreetingPlaybackCell>(tableView()->cellForRowAtIndexPath({1, 1}));
}

std::optional<UXIndexPath> PHVoicemailGreetingViewController::tableViewWillSelectRowAtIndexPath(UXTableView& table,
                                                                                               UXIndexPath path) {
    if (path.section != 0) return std::nullopt;
    if (auto current = table.indexPathForSelectedRow())
        if (auto cell = table.cellForRowAtIndexPath(*current)) cell->setAccessoryType(UXTableViewCellAccessoryType::None);
    return path;
}

void PHVoicemailGreetingViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = table.cellForRowAtIndexPath(path);
    table.deselectRowAtIndexPathAnimated(path, true);
    table.selectRowAtIndexPath(path);
    if (cell) cell->setAccessoryType(UXTableViewCellAccessoryType::Checkmark);
    auto slider = sliderCell();
    auto playback = playbackControlsCell();
    const int64_t state = greetingModel_ ? greetingModel_->greetingState() : 0;
    if (path.row == 1) {
        selectedGreetingType_ = 2;
        if (playback) playback->setEnabled(true);
        if (slider) slider->setUserInteractionEnabled(false);
        if (playback) playback->playStopButton()->setEnabled(false);
        saveItem_->setEnabled((state == PHVoicemailGreetingStateDefault && hasRecordedNewGreeting_) || presentedFromSetup_);
    } else {
        selectedGreetingType_ = 0;
        if (slider) slider->setUserInteractionEnabled(false);
        if (playback) playback->setEnabled(false);
        saveItem_->setEnabled(state == PHVoicemailGreetingStateReady || presentedFromSetup_);
    }
}

void PHVoicemailGreetingViewController::_selectCell(UXIndexPath path) {
    auto table = tableView();
    auto cell = table->cellForRowAtIndexPath(path);
    if (!cell || table->indexPathForSelectedRow() == path) return;
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    if (tableViewWillSelectRowAtIndexPath(*table, path)) {
        table->selectRowAtIndexPath(path);
        tableViewDidSelectRowAtIndexPath(*table, path);
    }
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::Default);
}

void PHVoicemailGreetingViewController::voicemailGreetingAudioControllerDidChangeState(int64_t state) {
    auto table = tableView();
    auto item = navigationItem();
    table->setUserInteractionEnabled(true);
    table->setAllowsSelection(true);
    item->setRightBarButtonItemAnimated(saveItem_, false);
    auto slider = sliderCell();
    auto playback = playbackControlsCell();
    auto play = playback ? playback->playStopButton() : nullptr;
    auto record = playback ? playback->recordStopButton() : nullptr;
    switch (state) {
    case PHVoicemailGreetingStateIdle:
    case PHVoicemailGreetingStateDefault:
        item->setPrompt(VMVoicemailText("GREETING_PROMPT"));
        if (slider) slider->showProgressView();
        if (slider) slider->setUserInteractionEnabled(false);
        if (playback) playback->setEnabled(false);
        _selectCell({0, 0});
        break;
    case PHVoicemailGreetingStateRetrieving:
        table->setUserInteractionEnabled(false);
        if (slider) slider->showProgressView();
        item->setRightBarButtonItemAnimated(progressItem_, false);
        item->setPrompt(VMVoicemailText("RETRIEVING_GREETING"));
        if (play) play->setEnabled(false);
        if (record) record->setEnabled(false);
        break;
    case PHVoicemailGreetingStateReady: {
        const bool exists = greetingModel_ && greetingModel_->greetingExists();
        if (slider) slider->showTimelineSlider();
        if (playback) playback->setEnabled(true);
        if (slider) slider->setUserInteractionEnabled(exists);
        if (play) {
            play->setEnabled(exists);
            play->setTitleForState(VMVoicemailText("PLAY"), UXControlState::Normal);
        }
        if (record) {
            record->setTitleForState(VMVoicemailText("RECORD"), UXControlState::Normal);
            record->setEnabled(true);
        }
        _selectCell({0, 1});
        item->setPrompt(VMVoicemailText("GREETING_PROMPT"));
        break;
    }
    case PHVoicemailGreetingStatePlaying:
        if (slider) slider->showTimelineSlider();
        table->setAllowsSelection(false);
        if (play) play->setTitleForState(VMVoicemailText("STOP"), UXControlState::Normal);
        if (record) record->setEnabled(false);
        break;
    case PHVoicemailGreetingStateRecording:
        if (slider) slider->showProgressView();
        table->setAllowsSelection(false);
        if (play) {
            play->setTitleForState(VMVoicemailText("PLAY"), UXControlState::Normal);
            play->setEnabled(false);
        }
        if (record) record->setTitleForState(VMVoicemailText("STOP"), UXControlState::Normal);
        break;
    case PHVoicemailGreetingStateSaving:
        item->setPrompt(VMVoicemailText("SAVING_GREETING"));
        table->setUserInteractionEnabled(false);
        break;
    default: break;
    }
}

void PHVoicemailGreetingViewController::playStopButtonTapped() {
    if (!greetingModel_) return;
    if (greetingModel_->greetingState() == PHVoicemailGreetingStateReady) {
        greetingModel_->playGreeting();
        PHAudioDeviceController::sharedAudioDeviceController()->pickSpeakerRoute();
    } else {
        greetingModel_->pauseGreeting();
    }
}

void PHVoicemailGreetingViewController::recordStopButtonTapped() {
    if (!greetingModel_) return;
    const int64_t state = greetingModel_->greetingState();
    if (state == PHVoicemailGreetingStateRecording) {
        greetingModel_->stopRecording();
    } else if (state == PHVoicemailGreetingStateDefault || state == PHVoicemailGreetingStateReady) {
        saveItem_->setEnabled(false);
        greetingModel_->startRecording();
    }
}

void PHVoicemailGreetingViewController::_saveButtonTapped() {
    saveItem_->setEnabled(false);
    if (!greetingModel_) return;
    if (greetingModel_->greetingState() == PHVoicemailGreetingStatePlaying) greetingModel_->pauseGreeting();
    greetingModel_->saveGreeting(selectedGreetingType_);
}

void PHVoicemailGreetingViewController::_cancelButtonTapped() {
    if (greetingModel_) {
        const int64_t state = greetingModel_->greetingState();
        if (state == PHVoicemailGreetingStatePlaying)
            greetingModel_->pauseGreeting();
        else if (state == PHVoicemailGreetingStateRecording)
            greetingModel_->stopRecording();
        else if (state == PHVoicemailGreetingStateSaving)
            greetingModel_->saveGreeting(selectedGreetingType_);
    }
    finish();
}

void PHVoicemailGreetingViewController::finish() {
    if (auto delegate = greetingDelegate()) delegate->voicemailGreetingViewControllerFinished(*this);
}

void PHVoicemailGreetingViewController::voicemailGreetingFailedWithError(const KQErrorRef& error) {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        error ? std::optional<std::string>(error->localizedDescription()) : std::nullopt,
        error && error->userInfo().get(KQLocalizedFailureReasonErrorKey).isString()
            ? std::optional<std::string>(error->userInfo().get(KQLocalizedFailureReasonErrorKey).stringValue())
            : std::nullopt,
        UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(VMVoicemailText("OK"), UXAlertActionStyle::Cancel, {}));
    presentViewControllerAnimatedCompletion(alert, true, {});
    if (hasRecordedNewGreeting_) saveItem_->setEnabled(true);
}

void PHVoicemailGreetingViewController::voicemailGreetingRecordingProgressChanged(double progress) {
    if (auto slider = sliderCell()) slider->progressView()->setProgress(static_cast<float>(progress));
}

void PHVoicemailGreetingViewController::voicemailGreetingPlayingProgressChanged(double seconds) {
    if (auto slider = sliderCell()) slider->timelineSlider()->setElapsedTime(seconds);
}

void PHVoicemailGreetingViewController::voicemailGreetingDurationChanged(double seconds) {
    if (auto slider = sliderCell()) slider->timelineSlider()->setDuration(seconds);
}

void PHVoicemailGreetingViewController::voicemailGreetingDidFinishRecording() {
    saveItem_->setEnabled(true);
    hasRecordedNewGreeting_ = true;
}

void PHVoicemailGreetingViewController::voicemailGreetingDidSave() { finish(); }

void PHVoicemailGreetingViewController::handlePhoneApplicationDeactivatedNotification(const KQNotification&) {
    if (greetingModel_) {
        const int64_t state = greetingModel_->greetingState();
        if (state == PHVoicemailGreetingStatePlaying)
            greetingModel_->pauseGreeting();
        else if (state == PHVoicemailGreetingStateRecording)
            greetingModel_->stopRecording();
    }
    finish();
}
