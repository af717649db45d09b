/*
 * Displays the raw source text of one record and, on internal installs, lets it be shared as a
 * file. The text is fetched when the page first appears and put into a read-only text view on the
 * main queue, which also enables the share button. Sharing writes the displayed text to a
 * temporary file, offers that file in an activity sheet and deletes it when the sheet completes.
 * Files that were not deleted that way are swept up by name when the next page loads its view.
 */
#include "health/ViewControllers/Clinical/QVMedicalRecordSourceDataViewController.h"

#include <regex>

#include "health/QVProfile.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSensitiveLogItem.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(QVMedicalRecordSourceDataViewController)

namespace {

// The quotes make the T a literal letter. The pattern in removeLeftoverShareFiles must match what
// this format produces: eight digits, T, six digits.
constexpr const char kShareDateFormat[] = "yyyyMMdd'T'HHmmss";

// Share files of earlier pages that a crash or kill left behind.
void removeLeftoverShareFiles() {
    // Matches whole names only, so other files in the temporary folder are left alone. Being
    // static, the expression is compiled just once.
    static const std::regex pattern(R"(^\d{8}T\d{6} [A-Za-z0-9_]+\.json$)");
    const auto manager = KQFileManager::defaultManager();
    const auto directory = QVMedicalRecordSourceDataViewController::shareDirectory();
    // A folder that can't be listed counts as empty, and the sweep does nothing.
    for (const auto& name : manager->contentsOfDirectoryAtPath(directory).value_or(std::vector<std::string>{})) {
        if (std::regex_match(name, pattern)) manager->removeItemAtPath(directory + "/" + name);
    }
}

}  // namespace

std::shared_ptr<QVMedicalRecordSourceDataViewController> QVMedicalRecordSourceDataViewController::initWithProfileMedicalRecord(
    std::shared_ptr<QVProfile> profile, XJMedicalRecordRef record) {
    struct Made : QVMedicalRecordSourceDataViewController {};
    auto page = std::make_shared<Made>();
    page->profile_ = std::move(profile);
    page->record_ = std::move(record);
    page->navigationItem()->setTitle(XJHealthInterfaceClinicalLocalizedString("ORIGINAL_SOURCE_DATA_TITLE"));
    return page;
}

std::string QVMedicalRecordSourceDataViewController::shareDirectory() {
    return KQFileManager::defaultManager()->temporaryDirectoryForApplication(QVHealthAppBundleIdentifier);
}

std::string QVMedicalRecordSourceDataViewController::shareFileNameForRecordAtDate(const XJMedicalRecord& record, const KQDate& date) {
    auto formatter = KQDateFormatter::init();
    formatter->setDateFormat(kShareDateFormat);
    // The class name tells the files of different record kinds apart; the space before it is part
    // of the pattern the sweep looks for.
    return KQFormat("%@ %@.json", formatter->stringFromDate(date).value_or(""), record.className());
}

void QVMedicalRecordSourceDataViewController::loadView() {
    XJViewController::loadView();
    // Runs before this page can write a file of its own, so it can't delete one it has just made.
    removeLeftoverShareFiles();
    sourceView_ = UXTextView::initWithFrame(GRRect{});
    sourceView_->setEditable(false);
    // The view is laid out by the constraints added below, which would clash with ones derived
    // from its zero frame. It has to be a subview before it can be aligned with its parent.
    sourceView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(sourceView_);
    xj_alignConstraintsWithView(*sourceView_, *view());
    if (XJBehavior::isOrvaneInternalInstall()) {
        // The page owns the button through its navigation item, so a strong capture in the action
        // would form a cycle and the page would never be freed.
        std::weak_ptr<QVMedicalRecordSourceDataViewController> weak =
            std::static_pointer_cast<QVMedicalRecordSourceDataViewController>(shared_from_this());
        auto button = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Action, [weak](UXBarButtonItem&) {
            if (auto page = weak.lock()) page->share();
        });
        // Stays disabled until the text has arrived, as there is nothing to share before that.
        button->setEnabled(false);
        navigationItem()->setRightBarButtonItemAnimated(button, false);
    }
}

void QVMedicalRecordSourceDataViewController::viewWillAppear(bool animated) {
    XJViewController::viewWillAppear(animated);
    _fetchAndDisplaySourceStringIfNecessary();
}

void QVMedicalRecordSourceDataViewController::_fetchAndDisplaySourceStringIfNecessary() {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    if (hasFetched_) return;
    // Set before the request goes out, so coming back to the page while the first fetch is still
    // running doesn't start a second. Clearing it through setHasFetchedSourceString makes the next
    // appearance fetch again.
    hasFetched_ = true;
    std::weak_ptr<QVMedicalRecordSourceDataViewController> weak =
        std::static_pointer_cast<QVMedicalRecordSourceDataViewController>(shared_from_this());
    profile_->healthRecordsStore()->fetchRawSourceStringForHealthRecordCompletion(
        record_, [weak, record = record_](std::optional<std::string> text, KQErrorRef error) {
            if (!text) {
                KQLogError(XJLogQuillmere(), "Failed to fetch source string for medical record %@: %{public}@",
                           XJSensitiveLogItem::itemWithObject(record), error);
                return;
            }
            KQQueue::main()->async([weak, text = *text] {
                auto page = weak.lock();
                if (!page) return;
                page->displaySourceString(text);
                if (XJBehavior::isOrvaneInternalInstall()) {
                    if (const auto& button = page->navigationItem()->rightBarButtonItem()) button->setEnabled(true);
                }
            });
        });
}

void QVMedicalRecordSourceDataViewController::displaySourceString(const std::string& text) {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    // The text view is created in loadView, so the view must be loaded before sourceView_ is used.
    loadViewIfNeeded();
    UXTextAttributes attributes;
    attributes.foregroundColor = UXColor::colorWithWhiteAlpha(0.33, 1.0);
    sourceView_->setAttributedText(UXAttributedString::initWithString(text, attributes));
}

void QVMedicalRecordSourceDataViewController::share() {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    loadViewIfNeeded();
    const std::string path = shareDirectory() + "/" + shareFileNameForRecordAtDate(*record_, KQDate::now());
    // What gets shared is the text on screen; no second fetch is made. Without any text the file
    // is empty.
    const auto text = sourceView_->attributedText() ? sourceView_->attributedText()->string() : std::string();
    const auto manager = KQFileManager::defaultManager();
    KQErrorRef error;
    if (!manager->writeData(KQData(text.begin(), text.end()), path, KQDataWritingOwnerOnly, &error)) {
        KQLogError(XJLogQuillmere(), "Failed to write resource for sharing with error %{public}@", error);
        return;
    }
    UXActivityItem item;
    item.fileURL = path;
    auto sheet = UXActivityViewController::initWithActivityItemsApplicationActivities({item});
    // Captures only the path, so the file is removed even if the page closes first, and whether or
    // not the user went through with the share.
    sheet->setCompletionWithItemsHandler([path](const std::optional<std::string>&, bool) {
        KQErrorRef removal;
        if (!KQFileManager::defaultManager()->removeItemAtPath(path, &removal)) {
            KQLogError(XJLogQuillmere(), "Failed to clean up resource with error %{public}@", removal);
        }
    });
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}
