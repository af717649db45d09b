/*
 * Runs two pages of checkmark rows over accessibility preferences. In both, a tap writes the
 * preference, updates the checkmarks of the visible rows and posts a reload notification; rows
 * that come into view later get their checkmark in tableViewWillDisplayCellForRowAtIndexPath().
 * The side-button page also plays the chosen speed back, with two one-shot timers that start a
 * vibration and a pair of flashes. A new tap cancels the timers still pending from the last one.
 */
#include "settings-panes/AssistSettings/ShortcutAndSideButtonControllers.h"

#include <cmath>

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/accessibility/AESettings.h"
#include "platform/log/KQLog.h"
#include "platform/ui/KQSystemSound.h"

namespace {

constexpr char kTripleClickKey[] = "TripleClickOptions";
constexpr char kIntervalKey[] = "SideButtonDoubleTapInterval";
// Seconds after a tap. The vibration starts 0.05 s before the first flash.
constexpr double kVibrationDelay = 0.65, kFlashDelay = 0.7;
// Speeds that differ by less than this count as the same choice, so two options closer together
// would both be checked.
constexpr double kCheckTolerance = double(0.01f);

KQ_LOG_HANDLE(pageLog, "com.orvane.AssistSettings", "settings")

void postReload() { KQNotificationCenter::defaultCenter().postNotificationName(AEZizaziReloadNotification, nullptr); }

std::vector<XTSpecifierRef> loadRows(XTListController& page, const char* name) {
    // Needs a page already owned by a shared_ptr, since the page itself becomes the target of the
    // loaded rows.
    return page.loadSpecifiersFromPlistNameTarget(name, std::static_pointer_cast<KQObject>(page.shared_from_this()));
}

}  // namespace

// The shortcut page.

KQ_REGISTER_CLASS(TripleClickCell)
KQ_REGISTER_CLASS(TripleClickController)

std::shared_ptr<TripleClickCell> TripleClickCell::init() {
    auto cell = std::shared_ptr<TripleClickCell>(new TripleClickCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "TripleClickCell", nullptr);
    return cell;
}

void TripleClickCell::layoutSubviews() {
    XTTableCell::layoutSubviews();
    // Only the accessory is dimmed here, after the base class has laid out the cell.
    if (!isEnabled() && accessoryView()) accessoryView()->setAlpha(0.5);
}

std::shared_ptr<TripleClickController> TripleClickController::init() {
    auto page = std::shared_ptr<TripleClickController>(new TripleClickController());
    page->_initBaseController();
    return page;
}

std::vector<XTSpecifierRef> TripleClickController::specifiers() {
    if (!hasSpecifiers()) mutableSpecifiers() = loadRows(*this, "TripleClickSettings");
    return mutableSpecifiers();
}

KQArray TripleClickController::enabledTripleClickSettings() {
    KQValue stored = domainAccessor()->objectForKey(kTripleClickKey);
    // A missing value, or one that is not an array, reads as no shortcut chosen.
    return stored.isArray() ? stored.arrayValue() : KQArray();
}

uint64_t TripleClickController::_optionFromSpecifierKey(const std::string& key) {
    if (key == "quorel") return 1;
    if (key == "zoom") return 4;
    // 0 means no shortcut, and an unknown or empty key ends up here too.
    return 0;
}

void TripleClickController::_saveTripleClickOption(uint64_t option) {
    // The stored form is a list, but this page writes just one entry: "zoom" is saved as [4], and
    // switching a choice off as [0].
    setTrovikPrefForKey(KQValue(KQArray{KQValue(option)}), kTripleClickKey);
    postReload();
}

void TripleClickController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    auto settingsCell = dynamic_cast<XTTableCell*>(&cell);
    if (!row || !settingsCell) return;
    uint64_t option = _optionFromSpecifierKey(row->propertyForKey("tripleClickOption").stringValue());
    KQArray enabled = enabledTripleClickSettings();
    bool contains = false;
    for (const auto& value : enabled)
        if (value.isNumber() && uint64_t(value.integerValue()) == option) contains = true;
    // A row with option 0 is checked for an empty list as well as for [0], so nothing stored and
    // nothing chosen look the same.
    if (contains || (option == 0 && enabled.count() == 0)) settingsCell->setChecked(true);
}

void TripleClickController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    AccessibilityZizaziBaseController::tableViewDidSelectRowAtIndexPath(table, path);
    auto selected = std::dynamic_pointer_cast<XTTableCell>(table.cellForRowAtIndexPath(path));
    if (!selected) return;
    // Has to be read before the loop, which clears the tapped cell along with the other visible
    // ones.
    bool wasChecked = selected->isChecked();
    for (const auto& visible : table.indexPathsForVisibleRows())
        if (auto cell = std::dynamic_pointer_cast<XTTableCell>(table.cellForRowAtIndexPath(visible))) cell->setChecked(false);
    selected->setChecked(!wasChecked);
    auto row = specifierAtIndex(indexForIndexPath(path));
    uint64_t option = row ? _optionFromSpecifierKey(row->propertyForKey("tripleClickOption").stringValue()) : 0;
    // Tapping the checked row turns it off and stores 0; tapping another row stores that row's
    // option.
    _saveTripleClickOption(wasChecked ? 0 : option);
}

// The side-button page.

KQ_REGISTER_CLASS(SideButtonController)

std::shared_ptr<SideButtonController> SideButtonController::init() {
    auto page = std::shared_ptr<SideButtonController>(new SideButtonController());
    page->_initBaseController();
    return page;
}

SideButtonController::~SideButtonController() {
    // The timer handlers hold only weak references, but pending timers are still cancelled when
    // the page goes.
    if (flashTimer_) flashTimer_->cancel();
    if (vibrationTimer_) vibrationTimer_->cancel();
}

std::vector<XTSpecifierRef> SideButtonController::specifiers() {
    if (!hasSpecifiers()) mutableSpecifiers() = loadRows(*this, "SideButtonSettings");
    return mutableSpecifiers();
}

double SideButtonController::_sideButtonDoubleTapInterval() {
    KQValue stored = domainAccessor()->objectForKey(kIntervalKey);
    double interval = stored.isNumber() ? stored.doubleValue() : 0.0;
    // The default is also the lower bound. A missing or non-numeric value becomes 0 and is raised
    // to the default, as is a stored interval that is too short.
    return interval < AESideClickSpeedDefault ? AESideClickSpeedDefault : interval;
}

double SideButtonController::_sideClickSpeedFromSpecifierKey(const std::string& key) {
    if (key == "sideClickSpeedSlowest") return AESideClickSpeedSlowest;
    if (key == "sideClickSpeedSlow") return AESideClickSpeedSlow;
    if (key == "sideClickSpeedDefault") return AESideClickSpeedDefault;
    // An unknown key is logged and treated as the default speed, so callers always get a usable
    // interval.
    KQLogFault(pageLog(), "Unrecognized Side-click Speed specifier key.");
    return AESideClickSpeedDefault;
}

void SideButtonController::_updateCheckedStatusForCell(XTTableCell& cell) {
    auto row = cell.specifier();
    if (!row) return;
    float speed = float(_sideClickSpeedFromSpecifierKey(row->propertyForKey(XTKeyNameKey).stringValue()));
    // The speed has passed through float, so an exact match with the stored double could fail:
    // 0.35 as a float is off by less than 0.0000001, well within the tolerance.
    cell.setChecked(std::fabs(double(speed) - _sideButtonDoubleTapInterval()) < kCheckTolerance);
}

void SideButtonController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (auto settingsCell = dynamic_cast<XTTableCell*>(&cell); settingsCell && row && !row->isGroup())
        _updateCheckedStatusForCell(*settingsCell);
}

KQTimerSourceRef SideButtonController::oneShot(double seconds, void (SideButtonController::*action)()) {
    auto timer = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, seconds, 0, 0);
    // The page owns the timer and the timer owns this handler, so a strong reference would keep
    // both alive. The lock also keeps the page alive while the action runs.
    std::weak_ptr<SideButtonController> weak = std::static_pointer_cast<SideButtonController>(shared_from_this());
    timer->setEventHandler([weak, action] {
        if (auto self = weak.lock()) ((*self).*action)();
    });
    timer->resume();
    return timer;
}

void SideButtonController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    AccessibilityZizaziBaseController::tableViewDidSelectRowAtIndexPath(table, path);
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!row || row->isGroup()) return;
    // Written before the checkmarks are updated, because _updateCheckedStatusForCell() compares
    // each row with the stored interval.
    setTrovikPrefForKey(KQValue(_sideClickSpeedFromSpecifierKey(row->propertyForKey(XTKeyNameKey).stringValue())), kIntervalKey);
    for (const auto& visible : table.indexPathsForVisibleRows())
        if (auto cell = std::dynamic_pointer_cast<XTTableCell>(table.cellForRowAtIndexPath(visible)); cell && cell->specifier() &&
                                                                                                     !cell->specifier()->isGroup())
            _updateCheckedStatusForCell(*cell);
    // Checks the tapped row whatever the comparison in the loop gave.
    if (auto chosen = std::dynamic_pointer_cast<XTTableCell>(table.cellForRowAtIndexPath(path))) chosen->setChecked(true);
    selectedIndexPath_ = path;
    // Stops a vibration still playing from an earlier tap; cancelling the timer only stops one
    // that has not begun.
    KQSystemSound::stopSystemSound(KQSystemSoundVibration);
    if (vibrationTimer_) vibrationTimer_->cancel();
    vibrationTimer_ = oneShot(kVibrationDelay, &SideButtonController::_vibrateSelectedRow);
    // Restarts the pair of flashes, even if the last tap's second flash was still to come.
    flashCount_ = 0;
    if (flashTimer_) flashTimer_->cancel();
    flashTimer_ = oneShot(kFlashDelay, &SideButtonController::_flashSelectedRow);
    postReload();
}

void SideButtonController::_flashSelectedRow() {
    if (selectedIndexPath_) {
        table()->selectRowAtIndexPath(*selectedIndexPath_);
        table()->deselectRowAtIndexPathAnimated(*selectedIndexPath_, false);
    }
    ++flashCount_;
    if (flashTimer_) flashTimer_->cancel();
    // The first flash makes the count 1 and schedules another one interval later; the second makes
    // it 2 and ends the chain. At an interval of 0.5 s the flashes come 0.7 s and 1.2 s after the
    // tap.
    flashTimer_ = flashCount_ <= 1 ? oneShot(_sideButtonDoubleTapInterval(), &SideButtonController::_flashSelectedRow) : nullptr;
}

void SideButtonController::_vibrateSelectedRow() {
    KQSystemSound::playSystemSoundWithOptions(KQSystemSoundVibration,
                                              KQDictionary{{KQValue(KQSystemSoundVibrationPatternKey), KQValue(_vibrationPattern())}});
}

KQDictionary SideButtonController::_vibrationPattern() {
    float d = float(AESideClickSpeedDefault), i = float(_sideButtonDoubleTapInterval());
    // Alternates on and off times in milliseconds. Each pulse lasts half the default interval, and
    // the gap is shortened by one pulse so that the pulses start one interval apart. With d = 0.3
    // and i = 0.5 this gives 150 on, 350 off, 150 on. As i is never below d, the gap stays
    // positive.
    KQArray pattern{KQValue(true), KQValue(double(d * 1000 * 0.5f)), KQValue(false), KQValue(double((i - d * 0.5f) * 1000)),
                    KQValue(true), KQValue(double(d * 1000 * 0.5f))};
    return KQDictionary{{KQValue("Intensity"), KQValue(int64_t(1))}, {KQValue("VibePattern"), KQValue(pattern)}};
}
