#pragma once

// The internal bug reporter: fetches the watch's pairing logs over a direct
// Bluetooth LE link, copies the phone's registry state beside them, zips both
// folders and opens the bug-filing app with a description (builds, last
// pairing failure codes) and both archives attached.

#include <memory>
#include <string>
#include <vector>

#include "companion/internal/ZEBFileTransferController.h"
#include "companion/shell/ZEBSnagbookReporter.h"
#include "platform/fs/KQFileManager.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char ZEBSnagbookTrovikLogsPath[] = "/var/owner/Library/Logs/trovikPairingLogs";
inline constexpr const char ZEBSnagbookCompanionLogsPath[] = "/var/owner/Library/Logs/companionPairingLogs";
inline constexpr const char ZEBSnagbookRegistryStatePath[] = "/var/owner/Library/DeviceRegistry.state";

class ZEBSnagbookReporterController : public UXViewController,
                                      public ZEBSnagbookReporting,
                                      public ZEBFileTransferControllerDelegate,
                                      public UXTextFieldDelegate {
    KQ_CLASS(ZEBSnagbookReporterController, UXViewController)

public:
    static std::shared_ptr<ZEBSnagbookReporterController> init();

    void setSnagbookReporterDelegate(std::weak_ptr<ZEBSnagbookReporterDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void connect();
    void cancel();
    void setCanDismiss(bool canDismiss);

    // Steps.
    // Off the main thread; the main queue hears of it through logsUnified.
    virtual void collectCompanionPairingLogs();
    void logsUnified();
    void clearCompanionPairingLogs();
    void unifyPairingLogsFromDirectories(const std::vector<std::string>& paths);
    void clearTrovikPairingLogs();
    void deleteMetaInfoFolder();
    void fetchTrovikBuildString();
    void composeSnagbook();
    // The archive's path, or empty when it could not be written.
    std::string zipLogDir(const std::string& folder);
    void failTapToSnagbook(const std::string& message);
    // The description of the report as it stands.
    std::string snagbookDescription() const;

    // The transfer's events.
    void beganAwaitingPasskey() override;
    void timeoutAwaitingPasskey() override;
    void pairingFailed() override { setCanDismiss(true); }
    void pairingFailedWithIncorrectPasskey() override;
    void didCompletePairing() override;
    void didConnectPeripheral() override { setCanDismiss(false); }
    void didDisconnectPeripheral() override { setCanDismiss(true); }
    void didUnpair() override { setCanDismiss(true); }
    void transferDone() override;
    void transferFailed() override { failTapToSnagbook("Transfer failed"); }
    void extractionProgressChanged(double fraction) override;

    bool textFieldShouldChangeCharactersInRangeReplacementString(UXTextField& field, size_t location, size_t length,
                                                                 const std::string& replacement) override;

    bool canDismiss() const { return canDismiss_; }
    bool doneUnifyingLogs() const { return doneUnifyingLogs_; }
    const std::string& trovikBuildString() const { return trovikBuildString_; }
    const std::shared_ptr<UXLabel>& lblProgressIndicator() const { return lblProgressIndicator_; }
    const std::shared_ptr<UXTextField>& txfWatchKey() const { return txfWatchKey_; }
    const std::shared_ptr<UXLabel>& lblEnterKey() const { return lblEnterKey_; }
    const std::shared_ptr<UXButton>& btnConnect() const { return btnConnect_; }
    const std::shared_ptr<ZEBFileTransferController>& transferController() const { return transferController_; }

protected:
    ZEBSnagbookReporterController() = default;
    // What `init` does once the page is made (a page of a subclass is made the same way).
    void _initPage();

private:
    void buildScreen();
    // The reporter the session steps reach.
    void rememberOpen();
    void finish();
    void finishIfReported();
    void completeReport();
    void hideEntry();
    // Composes once both the phone logs and the watch logs are in.
    bool transferFinished_ = false;
    bool composed_ = false;
    bool reported_ = false;

    bool dismissRequested_ = false;
    bool canDismiss_ = true;
    bool doneUnifyingLogs_ = false;
    std::weak_ptr<ZEBSnagbookReporterDelegate> delegate_;
    std::shared_ptr<KQFileManager> fileManager_;
    std::string trovikBuildString_;
    std::shared_ptr<UXLabel> lblProgressIndicator_;
    std::shared_ptr<UXTextField> txfWatchKey_;
    std::shared_ptr<UXLabel> lblEnterKey_;
    std::shared_ptr<UXButton> btnConnect_;
    std::shared_ptr<ZEBFileTransferController> transferController_;
};
