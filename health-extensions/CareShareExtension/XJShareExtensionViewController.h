#pragma once

// The document import share extension: it loads what another app shares (an
// XML file, or a zip archive of them), checks each document as a clinical
// document, lists the valid ones in the document picker for the user to
// choose, saves the chosen ones into the health store through a new client,
// explains problems in an alert, and completes the share request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJCareAccessAuthorization.h"
#include "platform/kits/healthinterface/XJDocumentImportSupport.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXExtensionMain.h"

class XJHealthStore;

inline constexpr uint64_t XJShareMaximumEntryBytes = 4999999;
inline constexpr size_t XJSharePasswordTestBytes = 50;
inline constexpr double XJShareSlideDuration = 0.2;
inline constexpr double XJShareIndicatorDelay = 2.0;

class XJLoadingShareViewController : public XJViewController {
    KQ_CLASS(XJLoadingShareViewController, XJViewController)

public:
    static std::shared_ptr<XJLoadingShareViewController> init();
    void loadView() override;
    void viewDidLoad() override;
    void finishedLoading();
    const std::shared_ptr<UXActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }

protected:
    XJLoadingShareViewController() = default;

private:
    std::shared_ptr<UXActivityIndicatorView> activityIndicatorView_;
    bool finished_ = false;
};

class XJShareExtensionViewController : public XJNavigationController, public UXExtensionRequestHandling {
    KQ_CLASS(XJShareExtensionViewController, XJNavigationController)

public:
    static std::shared_ptr<XJShareExtensionViewController> init();
    void beginRequestWithExtensionContext(std::shared_ptr<UXExtensionContext> context) override;
    void viewDidLoad() override;

    const std::shared_ptr<XJLoadingShareViewController>& loadingShareViewController() const { return loadingShareViewController_; }
    const std::vector<XJCDADocumentSampleRef>& documentsForPreview() const { return documentsForPreview_; }
    int64_t providerLoadingCount() const { return providerLoadingCount_; }
    int64_t incomingDocumentCount() const { return incomingDocumentCount_; }
    int64_t passwordProtectedZipCount() const { return passwordProtectedZipCount_; }
    const std::shared_ptr<XJDocumentPickerViewController>& documentPickerController() const { return documentPickerController_; }
    // How many times the outcome was decided (once per request).
    int64_t _outcomeCount() const { return outcomes_; }

    // Whether the first bytes of the data read as text.
    static bool _containsPasswordProtectedData(const std::optional<KQData>& data);
    // Title and section template root present and not empty, and shorter than the cap.
    static bool _preflightForCDA(const KQData& data);

protected:
    XJShareExtensionViewController() = default;

private:
    void _fetchShareData();
    void _extractZipContent(const std::string& fileURL);
    void _prepareXMLData(const KQData& data);
    static std::optional<std::string> _extractFirstOccurrenceOfTagRuleExtactor(const std::string& rule, const _XJXMLExtractor& extractor);
    void _allShareProvidersFinished();
    void _postDocumentPreview();
    void _saveDocumentsAction();
    void _dismissShareExtension();
    void _importAlertWithMessageDoneHandler(const std::string& message, std::function<void()> doneHandler);
    static void _logErrorMessage(const KQErrorRef& error, const std::optional<std::string>& message);
    void _shareProviderLoading();
    void _shareProviderFinished();
    void _addDocumentForPreview(XJCDADocumentSampleRef document);
    void _incomingDocument();
    void _passwordProtectedZip();

    std::shared_ptr<XJLoadingShareViewController> loadingShareViewController_;
    std::vector<XJCDADocumentSampleRef> documentsForPreview_;
    int64_t providerLoadingCount_ = 0;
    int64_t incomingDocumentCount_ = 0;
    int64_t passwordProtectedZipCount_ = 0;
    std::shared_ptr<XJDocumentPickerViewController> documentPickerController_;
    std::shared_ptr<UXExtensionContext> context_;
    std::shared_ptr<XJHealthStore> saveStore_;
    int64_t outcomes_ = 0;
    bool decided_ = false;
};
