/*
 * Runs the report page from passkey entry to the opened bug-filing app. Once the page loads it
 * waits for a transfer; the transfer's cleanup handler empties the old watch logs and sends the
 * copying of the phone's logs to a background queue. Two completions, logsUnified and
 * transferDone, each set a marker on the main thread, and the one that finds the other's marker
 * set runs completeReport. That reads the watch build, zips both folders, opens the app by URL and
 * tells the delegate the page is done. Closing early goes through cancel, which waits while
 * canDismiss_ is false.
 */
#include "companion/internal/ZEBSnagbookReporterController.h"

#include <cstdio>

#include "companion/internal/ZEBDiagnosticsSettings.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"
#include "platform/device/KQSystemVersion.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/fs/KQRoot.h"
#include "platform/fs/KQZipArchive.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/kits/setupsupport/QDRPairingSupport.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(ZEBSnagbookReporterController)

namespace {

// A line break and 49 dashes, put ahead of each block of the description.
const std::string kSeparator = "\n" + std::string(49, '-');
constexpr const char kInstructions[] =
    "From your Watch's language selection screen: Please click the crown and select \"Submit Snagbook\". Then wait "
    "for logs to be gathered and a bluetooth code to appear.";
constexpr const char kFailText[] =
    "An error occurred. You can still file a snagbook against Kolvo Pairing | New Bugs.\n We've included alternate log "
    "gathering instructions in our template.\n Thank You.";

// Formats the message first and logs it as one public argument, so a caller can't mark single
// values private. Keep anything personal out of the arguments.
template <class... Args>
void say(const char* format, const Args&... args) {
    KQLogDefault(zeb_setup_log(), "SnagbookReporter --- %{public}@", KQFormat(format, args...));
}

// The path constants are absolute; each file access on this page passes through here first, so a
// new one should too.
std::string resolved(const std::string& path) { return KQRoot::resolve(path); }

// "/var/owner/Library/DeviceRegistry.state" gives "DeviceRegistry.state". A path without a slash
// comes back whole, and one that ends in a slash gives an empty string.
std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Set-up is a second step because _initPage calls shared_from_this, which works only once a
// shared_ptr owns the page; inside the constructor it would throw. The plain new is there because
// make_shared can't reach a protected constructor.
std::shared_ptr<ZEBSnagbookReporterController> ZEBSnagbookReporterController::init() {
    auto page = std::shared_ptr<ZEBSnagbookReporterController>(new ZEBSnagbookReporterController());
    page->_initPage();
    return page;
}

void ZEBSnagbookReporterController::_initPage() {
    auto page = std::static_pointer_cast<ZEBSnagbookReporterController>(shared_from_this());
    page->transferController_ = ZEBFileTransferController::initWithServiceUUIDStringAndQueueAcceptFirstDiscoveredPeer(
        ZEBSnagbookReportServiceUUID(), nullptr, true);
    // The same folder is later searched for the watch build and zipped, so all three uses must
    // keep to one constant.
    page->transferController_->setFilePath(resolved(ZEBSnagbookTrovikLogsPath));
    // The page owns the transfer and the transfer holds this handler, so a strong capture would be
    // a cycle that keeps both alive.
    std::weak_ptr<ZEBSnagbookReporterController> weak = page;
    // Run by the transfer as it starts, on the main thread.
    page->transferController_->setFileCleanupHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Done here, before the handler returns, and not on the worker, so the old folder's
        // removal can't run alongside the new logs' arrival.
        self->clearTrovikPairingLogs();
        // Copying files may take a while, so it leaves the main thread. The worker locks the page
        // again and holds it for the whole copy.
        KQQueue::global(KQQoS::Default)->async([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->collectCompanionPairingLogs();
            // The worker's may be the page's last reference: it goes back with the news and is let go there
            // first, so the page ends on the main thread like every view controller, and a page nobody else
            // keeps hears nothing.
            KQQueue::main()->async([weak, self = std::move(self)]() mutable {
                self.reset();
                if (auto page = weak.lock()) page->logsUnified();
            });
        });
    });
    page->transferController_->setDelegate(std::static_pointer_cast<ZEBFileTransferControllerDelegate>(page));
    page->canDismiss_ = true;
    page->fileManager_ = KQFileManager::init();
    // Comes last because buildScreen touches view(). Should that load the view, viewDidLoad needs
    // transferController_, and the cleanup handler needs fileManager_.
    page->buildScreen();
}

// Stacks the label, the code field and the button from the top down. In a view 375 wide the label
// gets 335 at x 20, y 100. If its text needs a height of 60, the field starts at y 160 and is 50
// high, and the button sits at y 230, x 137.5, centred under the label.
void ZEBSnagbookReporterController::buildScreen() {
    view()->setBackgroundColor(UXColor::whiteColor());
    navigationItem()->setTitle("Submit Report");
    std::weak_ptr<ZEBSnagbookReporterController> weak =
        std::static_pointer_cast<ZEBSnagbookReporterController>(shared_from_this());
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction("Cancel", UXBarButtonItemStyle::Plain,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto self = weak.lock()) self->cancel();
                                                  }),
        false);
    const double width = view()->bounds().width() - 40;
    lblEnterKey_ = UXLabel::initWithFrame({20, 100, width, 0});
    lblEnterKey_->setNumberOfLines(0);
    lblEnterKey_->setTextAlignment(UXTextAlignment::Center);
    lblEnterKey_->setText(kInstructions);
    // The huge height leaves the width as the only limit, so the result is the height of the
    // wrapped text. It is measured once, for the opening instructions; later messages are shown in
    // the same frame.
    const GRSize fit = lblEnterKey_->sizeThatFits({width, 1e6});
    lblEnterKey_->setFrame({20, 100, width, fit.height});
    const GRRect label = lblEnterKey_->frame();
    const GRRect entry{label.minX(), label.maxY(), label.width(), 50};
    txfWatchKey_ = UXTextField::init();
    txfWatchKey_->setFrame(entry);
    txfWatchKey_->setKeyboardType(UXKeyboardTypeNumberPad);
    txfWatchKey_->setTextAlignment(UXTextAlignment::Center);
    txfWatchKey_->setBorderStyle(UXTextField::BorderStyle::Line);
    txfWatchKey_->setBackgroundColor(UXColor::clearColor());
    // A line border, so the empty field shows where the code goes.
    txfWatchKey_->layer()->setBorderWidth(1);
    txfWatchKey_->layer()->setBorderColor(UXColor::systemGrayColor());
    txfWatchKey_->setFont(UXFont::systemFontOfSize(24));
    // The field, the progress label and the button stay hidden until the transfer asks for a
    // passkey.
    txfWatchKey_->setHidden(true);
    txfWatchKey_->setDelegate(std::static_pointer_cast<UXTextFieldDelegate>(
        std::static_pointer_cast<ZEBSnagbookReporterController>(shared_from_this())));
    // Shares the field's frame, so progress appears inside the same bordered box.
    lblProgressIndicator_ = UXLabel::initWithFrame(entry);
    lblProgressIndicator_->setNumberOfLines(1);
    lblProgressIndicator_->setTextAlignment(UXTextAlignment::Center);
    lblProgressIndicator_->setHidden(true);
    btnConnect_ = UXButton::initWithFrame({label.midX() - 50, entry.maxY() + 20, 100, 50});
    btnConnect_->setTitleForState(std::string("Connect"), UXControlState::Normal);
    btnConnect_->setBackgroundColor(UXColor::blackColor());
    btnConnect_->setTitleColorForState(UXColor::whiteColor(), UXControlState::Normal);
    btnConnect_->setHidden(true);
    // The button belongs to the page, so its action holds the page weakly, as the Cancel item's
    // does.
    btnConnect_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->connect();
        },
        UXControlEvents::TouchUpInside);
    // The progress label is added after the field it overlaps, so its text is drawn on top of it.
    view()->addSubview(lblEnterKey_);
    view()->addSubview(txfWatchKey_);
    view()->addSubview(lblProgressIndicator_);
    view()->addSubview(btnConnect_);
    // A tap beside the code field puts the keyboard away; a tap on the field is the field's own.
    view()->addGestureRecognizer(UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& tap) {
        auto self = weak.lock();
        if (!self) return;
        // Hit testing finds the deepest view under the finger. Asking for a descendant of the
        // field also covers any views inside it.
        auto hit = self->view()->hitTestWithEvent(tap.locationInView(self->view().get()), nullptr);
        if (hit && hit->isDescendantOfView(*self->txfWatchKey_)) return;
        self->txfWatchKey_->resignFirstResponder();
    }));
}

void ZEBSnagbookReporterController::viewDidLoad() {
    UXViewController::viewDidLoad();
    // Registers the page for the session steps before the transfer starts, so a step can find it
    // by the time a code is wanted.
    rememberOpen();
    transferController_->beginAwaitingTransfer();
}

void ZEBSnagbookReporterController::viewWillDisappear(bool animated) {
    UXViewController::viewWillDisappear(animated);
    // Tied to the page going away and not to a button, so the transfer is cleaned up whether the
    // page closes by Cancel, after a report or after a failure.
    transferController_->cleanup();
}

// ---- phone logs

void ZEBSnagbookReporterController::clearTrovikPairingLogs() {
    KQErrorRef error;
    const std::string folder = resolved(ZEBSnagbookTrovikLogsPath);
    if (fileManager_->fileExistsAtPath(folder) && !fileManager_->removeItemAtPath(folder, &error))
        say("Error occurred while removing: %@", error ? error->localizedDescription() : std::string());
}

// Leaves an empty folder for the copies that follow. It runs on the worker as part of
// collectCompanionPairingLogs, so it must not touch the screen.
void ZEBSnagbookReporterController::clearCompanionPairingLogs() {
    const std::string folder = resolved(ZEBSnagbookCompanionLogsPath);
    KQErrorRef error;
    if (fileManager_->fileExistsAtPath(folder)) {
        if (fileManager_->removeItemAtPath(folder, &error))
            say("Successfully removed folder");
        else
            say("Error occurred while removing: %@", error ? error->localizedDescription() : std::string());
    }
    // Tried even if the removal above failed. The flag asks for missing parent folders to be made
    // as well.
    if (fileManager_->createDirectoryAtPath(folder, true, {}, &error))
        say("Successfully created folder");
    else
        say("Error occurred while creating: %@", error ? error->localizedDescription() : std::string());
}

// Copies each path into the phone's log folder under its last component, so
// "/var/owner/Library/DeviceRegistry.state" ends up as "DeviceRegistry.state" there. Two sources
// with the same last component would aim at the same target, so keep the names in the list
// distinct.
void ZEBSnagbookReporterController::unifyPairingLogsFromDirectories(const std::vector<std::string>& paths) {
    const std::string folder = resolved(ZEBSnagbookCompanionLogsPath);
    for (const auto& path : paths) {
        const std::string target = KQFormat("%@/%@", folder, lastComponent(path));
        KQErrorRef error;
        // A failed copy is logged and the loop moves on, so one absent file doesn't hold back the
        // others or the report.
        if (fileManager_->copyItemAtPath(resolved(path), target, &error)) {
            say("Successfully copied file (%@)", path);
        } else {
            say("File Error (%@) occurred copying item at path (%@)",
                error ? error->localizedDescription() : std::string(), path);
            say("Error occurred while copying file (%@) in filePath (%@)", path, target);
        }
    }
}

void ZEBSnagbookReporterController::collectCompanionPairingLogs() {
    // Has to come before the copy; the other way round it would delete what was just copied.
    clearCompanionPairingLogs();
    unifyPairingLogsFromDirectories({ZEBSnagbookRegistryStatePath});
}

void ZEBSnagbookReporterController::logsUnified() {
    // Both markers are set and read on the main thread, so the later completion composes.
    doneUnifyingLogs_ = true;
    // If the watch logs are still on their way, nothing happens now and transferDone completes the
    // report.
    if (transferFinished_) completeReport();
}

// ---- passkey and transfer

bool ZEBSnagbookReporterController::textFieldShouldChangeCharactersInRangeReplacementString(
    UXTextField& field, size_t, size_t length, const std::string& replacement) {
    // This is the length after the edit, at most 6. A seventh digit gives 6 + 1 - 0 = 7 and is
    // refused; typing over one of six gives 6 + 1 - 1 = 6 and is let in. The sizes are unsigned,
    // so the addition comes before the subtraction: replacement.size() - length alone would wrap
    // on a deletion.
    return field.text().size() + replacement.size() - length < 7;
}

// Only hides the three views. Their texts stay, so callers that want the code gone clear the field
// themselves.
void ZEBSnagbookReporterController::hideEntry() {
    txfWatchKey_->setHidden(true);
    lblProgressIndicator_->setHidden(true);
    btnConnect_->setHidden(true);
}

// The one place that brings the Connect button back, so after a wrong pin the page stays without
// an entry until this event comes again.
void ZEBSnagbookReporterController::beganAwaitingPasskey() {
    lblEnterKey_->setText("Please enter the 6 digit pin shown on your watch to start transferring logs");
    txfWatchKey_->setHidden(false);
    lblProgressIndicator_->setHidden(false);
    btnConnect_->setHidden(false);
}

void ZEBSnagbookReporterController::connect() {
    const std::string text = txfWatchKey_->text();
    // With fewer than six characters, or text that isn't a number, the press does nothing and the
    // typed text stays for the user to finish.
    if (text.size() != 6) return;
    const auto number = KQNumberFormatter::init()->numberFromString(text);
    if (!number) return;
    // The code travels as a number, so leading zeros drop out: "012345" is passed as 12345. The
    // largest six-digit code, 999999, fits easily in 32 bits.
    transferController_->connectWithPasskey(static_cast<uint32_t>(*number));
    // Cleared as soon as the code is handed over, so a later request starts with an empty field.
    txfWatchKey_->setText("");
    lblEnterKey_->setText("Connecting to Watch");
    hideEntry();
    txfWatchKey_->resignFirstResponder();
}

// Puts the keyboard away and leaves the entry and its text as they are.
void ZEBSnagbookReporterController::timeoutAwaitingPasskey() { txfWatchKey_->resignFirstResponder(); }

void ZEBSnagbookReporterController::pairingFailedWithIncorrectPasskey() {
    lblEnterKey_->setText("Incorrect pin. Please wait for the pin to change and enter the new 6 digit pin.");
    txfWatchKey_->setText("");
    // The entry is taken away so the old pin's screen can't be used while the watch moves to a new
    // one.
    hideEntry();
}

void ZEBSnagbookReporterController::didCompletePairing() {
    // If Cancel was pressed while pairing was under way, this call runs the held-back cancel and
    // tells the delegate to close; the labels below are then still set on a page that is on its
    // way out.
    setCanDismiss(true);
    lblEnterKey_->setText("Transferring Logs");
    lblProgressIndicator_->setText("0% Complete");
    txfWatchKey_->setText("");
    // The field comes back only as an empty, disabled box around the progress text, with Connect
    // hidden.
    txfWatchKey_->setEnabled(false);
    txfWatchKey_->setHidden(false);
    lblProgressIndicator_->setHidden(false);
    btnConnect_->setHidden(true);
}

void ZEBSnagbookReporterController::extractionProgressChanged(double fraction) {
    // Takes a fraction from 0 to 1 and rounds to whole percent: 0.426 becomes 42.6 and reads "43%
    // Complete".
    lblProgressIndicator_->setText(KQFormat("%.0f%% Complete", fraction * 100));
}

void ZEBSnagbookReporterController::transferDone() {
    lblEnterKey_->setText("Done transferring logs. Preparing Snagbook.");
    lblProgressIndicator_->setText("100% Complete");
    transferFinished_ = true;
    // Otherwise the phone's logs are still being copied, and logsUnified completes the report when
    // they are in.
    if (doneUnifyingLogs_) completeReport();
}

// Whichever completion comes second runs every step, so no report lacks the
// watch build or carries META-INF.
void ZEBSnagbookReporterController::completeReport() {
    if (composed_) return;
    // These three steps depend on their order: the description needs the build string, and the
    // build file and META-INF must be gone from the folder before composeSnagbook zips it.
    fetchTrovikBuildString();
    deleteMetaInfoFolder();
    composeSnagbook();
    // A failed report waits for its alert's OK.
    finishIfReported();
}

// ---- report

void ZEBSnagbookReporterController::fetchTrovikBuildString() {
    const std::string file = resolved(ZEBSnagbookTrovikLogsPath) + "/" + ZEBSnagbookWatchBuildFileName();
    if (auto data = fileManager_->contentsAtPath(file)) {
        trovikBuildString_.assign(data->begin(), data->end());
        say("Successfully retrieved trovik build string");
    } else {
        say("Could not retrieve trovik build string");
    }
    // Removed whether or not it could be read, so the file stays out of the watch archive.
    fileManager_->removeItemAtPath(file);
}

// A folder that isn't there is fine, and a failed removal is only logged, so it doesn't stop the
// report.
void ZEBSnagbookReporterController::deleteMetaInfoFolder() {
    const std::string folder = resolved(ZEBSnagbookTrovikLogsPath) + "/META-INF";
    KQErrorRef error;
    if (fileManager_->fileExistsAtPath(folder) && !fileManager_->removeItemAtPath(folder, &error))
        say("File Error (%@) occurred removing item at path (%@)", error ? error->localizedDescription() : std::string(),
            folder);
}

// Builds the text from what is known at the time of the call, so fetchTrovikBuildString has to run
// first. Parts without a value are left out and not shown empty.
std::string ZEBSnagbookReporterController::snagbookDescription() const {
    std::string text = "This snagbook was generated using Tap-To-Snagbook";
    const std::string phoneBuild = KQSystemVersion::copySystemVersionDictionary().get(KQSystemVersionBuildVersionKey).stringValue();
    // The separator is added once, ahead of whichever build comes first. With both builds known
    // the order is separator, phone build, watch build; with only the watch build the second
    // branch adds the separator; with neither there is none.
    if (!phoneBuild.empty()) {
        text += kSeparator + KQFormat("\n\nCompanion Build: %@", phoneBuild);
    } else if (!trovikBuildString_.empty()) {
        text += kSeparator;
    }
    if (!trovikBuildString_.empty()) text += KQFormat("\n\nTrovik Build: %@", trovikBuildString_);

    auto prefs = KQPreferences::sharedInstance();
    const KQValue registryCode = prefs->valueForKey(QDRPairingSetupDomain, QDRLastRegistryFailureCodeKey);
    const KQValue linkCode = prefs->valueForKey(QDRPairingSetupDomain, QDRLastDeviceLinkFailureCodeKey);
    // Only numeric values count, so a failure that was never stored adds nothing. The heading is
    // written once even when both codes are present.
    if (registryCode.isNumber() || linkCode.isNumber()) {
        text += kSeparator +
                "\n\nThese error codes correspond to the latest VeskaRegistry and QLX errors to occur on the device";
        if (registryCode.isNumber()) {
            const int64_t code = registryCode.integerValue();
            text += KQFormat("\n\nVeskaRegistry error code: %ld", static_cast<long>(code));
            // An error is made from the domain and the stored code just to get its readable
            // description; nothing is raised.
            text += KQFormat("\nVeskaRegistry error description: %@",
                             KQError::make(QDRRegistryPairingErrorDomain, code)->localizedDescription());
        }
        if (linkCode.isNumber()) {
            const int64_t code = linkCode.integerValue();
            text += KQFormat("\n\nQLX error code: %ld", static_cast<long>(code));
            text += KQFormat("\nQLX error description: %@", KQError::make(QLXErrorDomain, code)->localizedDescription());
        }
    }
    return text;
}

// Runs once, by whichever of the two completions comes second.
void ZEBSnagbookReporterController::composeSnagbook() {
    // Checked here as well as in completeReport, since this method is public and can be called
    // directly.
    if (composed_) return;
    // Set before the work starts, so a failed attempt counts too: the report isn't composed a
    // second time on the same page.
    composed_ = true;
    const std::string watchZip = zipLogDir(ZEBSnagbookTrovikLogsPath);
    const std::string phoneZip = zipLogDir(ZEBSnagbookCompanionLogsPath);
    // A vector of pairs keeps the fields in the order written here when the URL is built.
    const std::vector<std::pair<std::string, std::string>> items = {
        {"ComponentName", ZEBSnagbookComponentName()},
        {"ComponentVersion", ZEBSnagbookComponentVersion()},
        {"ComponentID", std::to_string(ZEBSnagbookComponentID())},
        {"Title", "Pairing Failure (JQV)"},
        {"Classification", "Serious Bug"},
        {"Reproducibility", "I Didn't Try"},
        {"Description", snagbookDescription()},
        {"ExtensionIdentifiers", ZEBSnagbookDiagnosticExtensionIdentifier()},
    };
    // zipLogDir returns an empty path on failure, and the report needs both archives. Leaving here
    // keeps reported_ false, so finishIfReported does nothing and the page stays up until the
    // alert's OK.
    if (watchZip.empty() || phoneZip.empty()) {
        say("Could not find %@ or %@", phoneZip, watchZip);
        failTapToSnagbook("Finding Zip attachment failed");
        return;
    }
    // Means that both archives exist and the app is about to be asked, not that it opened. If
    // opening fails, that is logged and the page still closes.
    reported_ = true;
    std::string url = ZEBSnagbookURLScheme() + "://new?";
    // Each field ends with "&" and the attachments come last without one, giving
    // "new?ComponentName=...&Title=...&Attachments=...". Values are encoded because the
    // description has spaces and line breaks; the names are plain letters and go in as they are.
    for (const auto& [name, value] : items) url += name + "=" + KQURL::percentEncodeQueryValue(value) + "&";
    // The two paths are joined with a comma first and then encoded as one value, the watch's
    // archive ahead of the phone's.
    url += "Attachments=" + KQURL::percentEncodeQueryValue(KQFormat("%@,%@", watchZip, phoneZip));
    // The description and URL stay out of the log; the attachments are our own paths.
    say("Opening the bug-filing app with attachments %@,%@", watchZip, phoneZip);
    KQErrorRef error;
    if (!AWApplicationWorkspace::defaultWorkspace()->openURLWithOptions(url, {}, &error))
        say("Could not open the bug-filing app: %@", error ? error->localizedDescription() : std::string());
}

// Writes the archive next to the folder, as in "trovikPairingLogs.zip" beside "trovikPairingLogs",
// so it never becomes part of what it packs. Opening with "w" empties an archive left from an
// earlier report.
std::string ZEBSnagbookReporterController::zipLogDir(const std::string& folder) {
    const std::string archive = KQFormat("%@.zip", resolved(folder));
    say("Zipping %@ into %@", folder, archive);
    FILE* file = std::fopen(archive.c_str(), "w");
    if (!file) {
        say("Could not create output file: %@", archive);
        failTapToSnagbook("Could not create local zip file");
        return {};
    }
    std::string why;
    const auto data = KQZipArchive::zippedDataForPath(resolved(folder), &why);
    // Missing zip data and a short write both count as failure; the null check comes first, so the
    // data is not touched when there is none.
    const bool made = data && std::fwrite(data->data(), 1, data->size(), file) == data->size();
    // Closed on its own line so that it happens even after a failed write. The result matters
    // because buffered bytes may reach the disk only now, and a full disk can show up here first.
    const bool closed = std::fclose(file) == 0;
    say("Closed file");
    if (!made || !closed) {
        say("Could not create zip file");
        failTapToSnagbook("Could not create local zip file");
        return {};
    }
    say("Created zip file");
    return archive;
}

// The shared end for a failed transfer and a failed report: it shows the message on the page and
// in an alert. The page is left open on purpose, and the alert's OK is what calls finish.
void ZEBSnagbookReporterController::failTapToSnagbook(const std::string& message) {
    say("%@", message);
    lblEnterKey_->setText(message);
    hideEntry();
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(message, std::string(kFailText),
                                                                                  UXAlertControllerStyle::Alert);
    std::weak_ptr<ZEBSnagbookReporterController> weak =
        std::static_pointer_cast<ZEBSnagbookReporterController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("OK", UXAlertActionStyle::Default, [weak](UXAlertAction&) {
        if (auto self = weak.lock()) self->finish();
    }));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
    say("Presenting 'fail JQV' alert");
}

void ZEBSnagbookReporterController::finish() {
    // The delegate is held weakly and does the closing; if it is gone, this does nothing.
    if (auto d = delegate_.lock()) d->snagbookReporterDidFinish();
}

void ZEBSnagbookReporterController::finishIfReported() {
    if (reported_) finish();
}

// ---- closing

void ZEBSnagbookReporterController::cancel() {
    // Greyed out at once, so a second tap can't start another cancel while the devices disconnect.
    if (auto item = navigationItem()->rightBarButtonItem()) item->setEnabled(false);
    dismissRequested_ = true;
    transferController_->cancelTimer();
    if (canDismiss_) {
        finish();
        return;
    }
    lblEnterKey_->setText("Disconnecting devices");
    hideEntry();
    // Only a pairing that the watch has asked for and that isn't complete is cancelled here. In
    // other cases the page just waits for an event that allows closing, such as the peripheral's
    // disconnect.
    if (transferController_->watchDidRequestPair() && !transferController_->pairingCompleted())
        transferController_->cancel();
}

void ZEBSnagbookReporterController::setCanDismiss(bool canDismiss) {
    const bool was = canDismiss_;
    canDismiss_ = canDismiss;
    // Acts only on the change from false to true. If a disconnect and an unpair both report true,
    // the second finds was already true, and finish isn't called again. canDismiss_ is stored
    // first because cancel reads it.
    if (canDismiss && !was && dismissRequested_) cancel();
}

// ---- session steps
//   {"step": "openBugReporter"}
//       opens the bug reporter as the welcome page's bug-report button does
//   {"step": "snagbookPasskey", "passkey": "123456"}
//       types the code the watch shows into the open reporter and presses Connect;
//       fails unless the reporter is waiting for a code

namespace {

// Weak, so the steps don't keep a closed page alive; lock() then gives null and the step says that
// no reporter is open. A page opened later takes the place of the earlier one.
std::weak_ptr<ZEBSnagbookReporterController>& openReporter() {
    static std::weak_ptr<ZEBSnagbookReporterController> page;
    return page;
}

// Steps return an error text on failure and nullopt on success.
std::optional<std::string> openBugReporter(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto app = ZEBPreferencesAppController::shared();
    if (!app) return std::string("there is no application object");
    app->tappedSubmitSnagbook();
    return std::nullopt;
}

std::optional<std::string> snagbookPasskey(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"passkey"})) return unknown;
    std::optional<std::string> error;
    auto passkey = KQSessionSteps::string(arguments, "passkey", error);
    if (error) return error;
    if (!passkey) return std::string("give the \"passkey\"");
    auto page = openReporter().lock();
    if (!page) return std::string("no bug reporter is open");
    // Both views are checked because the field alone isn't enough: after pairing it is visible
    // again as the progress box, while the button stays hidden.
    if (page->txfWatchKey()->isHidden() || page->btnConnect()->isHidden())
        return std::string("the bug reporter is not waiting for a code");
    page->txfWatchKey()->setText(*passkey);
    // Goes through the button and not straight to connect(), so the step takes the same path as a
    // finger, with the same checks on the code.
    page->btnConnect()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Logs how long the code is, not the code itself.
    KQLogDefault(zeb_log(), "Typed a code of %lu digits into the bug reporter", static_cast<unsigned long>(passkey->size()));
    return std::nullopt;
}

// The value is never needed; initialising it runs the lambda, which registers both steps while the
// program's static objects are being set up.
const bool kStepsRegistered = [] {
    KQSessionSteps::registerStep("openBugReporter", "opens the bug reporter as the welcome page's button does", openBugReporter);
    KQSessionSteps::registerStep("snagbookPasskey", "types \"passkey\" into the open reporter and presses Connect", snagbookPasskey);
    return true;
}();

}  // namespace

// A member because it needs shared_from_this, and placed down here because openReporter has to be
// declared before it.
void ZEBSnagbookReporterController::rememberOpen() {
    openReporter() = std::static_pointer_cast<ZEBSnagbookReporterController>(shared_from_this());
}
