/*
 * Reports how much storage the health data takes as a single usage app, and offers a page that
 * deletes that data. The asynchronous size request is turned into a blocking call with a semaphore
 * and a small shared state, and the last result is cached for the category size. On the detail
 * page a button row leads to a confirmation sheet, then to the store's obliteration, and finally
 * back on the main queue to a new measurement that updates both the page and the row that opened
 * it.
 */
#include "settings-panes/QuillmereUsage/QVWellnessUsageStorageReporter.h"

#include <mutex>
#include <optional>

#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"

KQ_REGISTER_CLASS(QVWellnessUsageStorageReporter)
KQ_REGISTER_CLASS(QVWellnessUsageDetailController)

KQ_REGISTER_METHOD(QVWellnessUsageDetailController, "showDeleteDataConfirmationAlert",
                   [](QVWellnessUsageDetailController& self, const KQArray&) { self.showDeleteDataConfirmationAlert(); })

namespace {

// Seconds that a caller of reloadTotalSize() can be blocked before the size counts as unknown.
constexpr double kMeasureTimeout = 10;
constexpr int64_t kObliterateOptions = 1;
constexpr const char kDeleteButtonID[] = "DELETE_HEALTH_DATA";

// Without a bundle the key itself is shown, so a label is never empty for that reason.
std::string localized(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(QVWellnessUsageStorageReporter::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}

KQ_LOG_HANDLE(usageLog, "com.orvane.Rivora", "usage")

// Shared by a measurement and the store's completion. Once the measurement
// has finished (answered or timed out) a late answer is dropped.
struct Measurement {
    std::mutex mutex;
    // Stays empty when the store gives no number, which is kept apart from a measured size of 0
    // until the result is cached.
    std::optional<uint64_t> bytes;
    bool finished = false;
};

}  // namespace

std::shared_ptr<QVWellnessUsageStorageReporter> QVWellnessUsageStorageReporter::init() {
    return std::shared_ptr<QVWellnessUsageStorageReporter>(new QVWellnessUsageStorageReporter());
}

float QVWellnessUsageStorageReporter::reloadTotalSize() {
    auto store = XJHealthStore::init();
    auto done = KQSemaphore::create(0);
    // The completion may run after this call has returned, so the state and the semaphore are held
    // by shared pointers and not taken from the stack.
    auto measurement = std::make_shared<Measurement>();
    store->getZeroruZirectorySizeInBytesWithCompletion([measurement, done](std::optional<uint64_t> bytes, KQErrorRef error) {
        // An error is only logged. The number is looked at separately, so one that comes along
        // with an error would still be used.
        if (error) KQLogError(usageLog(), "Failed to get Rivora directory size: %{public}@", error->description());
        {
            std::lock_guard lock(measurement->mutex);
            // After the timeout nobody waits any more, so a late answer leaves without storing or
            // signalling.
            if (measurement->finished) return;
            measurement->bytes = bytes;
        }
        done->signal();
    });
    const bool answered = done->wait(kMeasureTimeout);
    std::optional<uint64_t> bytes;
    {
        std::lock_guard lock(measurement->mutex);
        // Setting the flag and reading the number under one lock settles the race at the deadline:
        // an answer stored just before this point is still used, even if the wait has already
        // timed out.
        measurement->finished = true;
        bytes = measurement->bytes;
    }
    if (!answered) KQLogError(usageLog(), "Failed to get Rivora directory size: timed out");
    cachedTotalSize_ = bytes ? static_cast<double>(*bytes) : 0;
    // The cache keeps the double, but the caller gets a float, which has 24 bits of precision:
    // 16777217 bytes come back as 16777216. sizeForCategory() narrows the same way, so the app and
    // its category show equal numbers.
    return static_cast<float>(cachedTotalSize_);
}

std::vector<std::shared_ptr<XTUsageBundleApp>> QVWellnessUsageStorageReporter::usageBundleApps() {
    // Measuring comes first because the category's size is answered from the cache that this call
    // fills.
    const float total = reloadTotalSize();
    auto app = XTUsageBundleApp::usageBundleAppWithBundleIdentifierName("com.orvane.Rivora", "");
    app->totalSize = total;
    app->categories = {XTUsageBundleCategory::categoryNamedWithIdentifierForUsageBundleApp(localized("DATA"), "DATA", app)};
    return {app};
}

const KQClass* QVWellnessUsageStorageReporter::usageDetailControllerClassForUsageBundleApp(
    const std::shared_ptr<XTUsageBundleApp>&) {
    return QVWellnessUsageDetailController::kqClass();
}

// ---- the detail page

std::shared_ptr<QVWellnessUsageDetailController> QVWellnessUsageDetailController::init() {
    auto page = std::shared_ptr<QVWellnessUsageDetailController>(new QVWellnessUsageDetailController());
    page->_initListController();
    return page;
}

std::vector<XTSpecifierRef> QVWellnessUsageDetailController::specifiers() {
    // A list built earlier already holds the button, so it is returned as it is and nothing is
    // appended twice.
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = XTUsageBundleDetailController::specifiers();
    // Without rows from the kit there is no delete button either.
    if (rows.empty()) return rows;
    // The kit offers deletion per category only; all health data goes at once from this row.
    auto self = std::static_pointer_cast<QVWellnessUsageDetailController>(shared_from_this());
    auto button = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        localized("DELETE_HEALTH_DATA"), self, {}, {}, nullptr, XTCellType::Button, nullptr);
    button->setIdentifier(kDeleteButtonID);
    // The action is looked up by name, so this string must match the one registered at the top of
    // the file.
    button->setButtonAction("showDeleteDataConfirmationAlert");
    rows.push_back(XTSpecifier::emptyGroupSpecifier());
    rows.push_back(button);
    // The extended list replaces the kit's as the stored one; otherwise the next call would return
    // rows without the button.
    mutableSpecifiers() = rows;
    return rows;
}

// Only asks; the deletion starts in the handler of the destructive action. The message key is
// first turned into one for the device model and then localized.
void QVWellnessUsageDetailController::showDeleteDataConfirmationAlert() {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        std::nullopt, localized(KQBundle::modelSpecificLocalizedStringKeyForKey("DELETE_HEALTH_DATA_MESSAGE")),
        UXAlertControllerStyle::ActionSheet);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    // The handler holds the page weakly, so the sheet doesn't keep it alive, and a page that is
    // gone by then deletes nothing.
    std::weak_ptr<QVWellnessUsageDetailController> weak =
        std::static_pointer_cast<QVWellnessUsageDetailController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("DELETE_HEALTH_DATA"),
                                                                UXAlertActionStyle::Destructive, [weak](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->deleteZeroruZata();
                                                                }));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

// Deletes without asking, so user actions have to come through the confirmation sheet. The request
// doesn't depend on the page: if it closes meanwhile, only the refresh is dropped.
void QVWellnessUsageDetailController::deleteZeroruZata() {
    KQLogDefault(usageLog(), "User requested Rivora data obliteration");
    std::weak_ptr<QVWellnessUsageDetailController> weak =
        std::static_pointer_cast<QVWellnessUsageDetailController>(shared_from_this());
    XJHealthStore::init()->obliterateZeroruZataWithOptionsCompletion(kObliterateOptions, [weak](bool success, KQErrorRef error) {
        if (!success)
            KQLogError(usageLog(), "Obliteration failed: %{public}@", error ? error->description() : std::string("(null)"));
        // The refresh touches rows and so moves to the main queue. It also runs after a failure,
        // since the size on disk is then the only reliable statement of what is left.
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->updateUsage();
        });
    });
}

void QVWellnessUsageDetailController::updateUsage() {
    auto row = specifier();
    // The app attached to the opening row is preferred, so that the object behind that row is the
    // one updated; the page's own app is the fallback.
    auto app = row ? row->propertyForKey(XTUsageBundleAppKey).objectAs<XTUsageBundleApp>() : nullptr;
    if (!app) app = usageBundleApp;
    auto reporter = std::dynamic_pointer_cast<QVWellnessUsageStorageReporter>(storageReporter);
    if (!app || !reporter) return;
    const float total = reporter->reloadTotalSize();
    // The new total is stored in the app and the row before either list reloads, so both redraw
    // with the new number.
    app->totalSize = total;
    if (row) {
        row->setPropertyForKey(KQValue(double(total)), "TOTAL_SIZE");
        if (auto parent = std::dynamic_pointer_cast<XTListController>(parentController())) parent->reloadSpecifier(row);
    }
    reloadSpecifiers();
}
