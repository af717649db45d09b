#pragma once

// The interface framework's page bases and the pieces pages share: a plain
// page, a navigation controller, a table page (grouped or plain) that is its
// table's data source and delegate, the sample detail page (a recording page
// here: it keeps what it was made with) and the loader of app icons. Each
// base with a designated initialiser refuses the plain one with the format
// "The -%@ method is not available on %@". Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQPredicate.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class XJHealthStore;
class XJDisplayTypeController;
class XJUnitPreferenceController;

inline constexpr double XJTableViewDefaultRowHeight = 44.0;
// The corner radius of the kit's rounded cards and panels.
inline constexpr double XJUIViewDefaultCornerRadius = 10.0;
// The leading and trailing inset of the kit's cell contents.
inline constexpr double XJCellXPadding = 16.0;
// One device pixel, in points, on the main screen.
double XJUIOnePixel();

class XJViewController : public UXViewController {
    KQ_CLASS(XJViewController, UXViewController)
public:
    static std::shared_ptr<XJViewController> init();

protected:
    XJViewController() = default;
};

class XJNavigationController : public UXNavigationController {
    KQ_CLASS(XJNavigationController, UXNavigationController)
public:
    static std::shared_ptr<XJNavigationController> initWithRootViewController(const std::shared_ptr<UXViewController>& root);

protected:
    XJNavigationController() = default;
};

class XJTableViewController : public UXViewController, public UXTableViewDataSource, public UXTableViewDelegate {
    KQ_CLASS(XJTableViewController, UXViewController)
public:
    // Raises: a table page is made with its style.
    static std::shared_ptr<XJTableViewController> init();
    static std::shared_ptr<XJTableViewController> initWithUsingInsetStyling(bool insetStyling);
    UXTableViewStyle style() const { return style_; }
    // Made with the page's view, the main screen's bounds, and this page as its data source and delegate.
    const std::shared_ptr<UXTableView>& tableView();
    void loadView() override;

    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 0; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override { return nullptr; }

protected:
    XJTableViewController() = default;
    // For subclasses' designated initialisers.
    void _initWithStyle(UXTableViewStyle style);

private:
    UXTableViewStyle style_ = UXTableViewStyle::Grouped;
    std::shared_ptr<UXTableView> table_;
};

// What the sample detail page asks of the page that opened it.
class XJDataMetadataViewControllerDelegate {
public:
    virtual ~XJDataMetadataViewControllerDelegate() = default;
    virtual std::shared_ptr<XJHealthStore> healthStore() = 0;
    virtual std::shared_ptr<XJDisplayTypeController> displayTypeController() = 0;
    virtual std::shared_ptr<XJUnitPreferenceController> unitController() = 0;
    virtual KQOptionalPredicate defaultPredicateForSampleType(const XJSampleTypeRef& type) = 0;
    virtual std::shared_ptr<UXViewController> viewControllerForSampleTypeSubSamplePredicateTitle(
        const XJSampleTypeRef& type, const KQOptionalPredicate& subSamplePredicate, const std::string& title) = 0;
    virtual std::shared_ptr<UXViewController> accessViewControllerForSampleHealthStore(
        const XJSampleRef& sample, const std::shared_ptr<XJHealthStore>& store) = 0;
    virtual bool shareDocumentUsingSample(const XJSampleRef& sample) = 0;
};

// When its delegate says the sample's document is shared, the page offers a
// share button: the document is read back with its data from the delegate's
// store, written owner-only to the app's temporary folder and handed to the
// share sheet, which removes the file when it closes.
class XJDataMetadataViewController : public XJTableViewController {
    KQ_CLASS(XJDataMetadataViewController, XJTableViewController)
public:
    static std::shared_ptr<XJDataMetadataViewController> initWithSampleDelegate(
        XJSampleRef sample, std::weak_ptr<XJDataMetadataViewControllerDelegate> delegate);
    const XJSampleRef& sample() const { return sample_; }
    std::shared_ptr<XJDataMetadataViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void viewDidLoad() override;
    // What the share button does; a failed read or write is logged and shares nothing.
    void _shareDocument();

protected:
    XJDataMetadataViewController() = default;

private:
    XJSampleRef sample_;
    std::weak_ptr<XJDataMetadataViewControllerDelegate> delegate_;
};

// App icons by bundle identifier; answers later, on a queue of its own, with
// nil for an app it has no icon of (XJHealthInterfaceTesting seeds the icons).
class XJAppImageManager : public KQObject {
    KQ_CLASS(XJAppImageManager, KQObject)
public:
    static std::shared_ptr<XJAppImageManager> sharedImageManager();
    // What an app shows until its own icon arrives: one image for the process.
    std::shared_ptr<const UXImage> defaultAppIcon() const;
    void loadAppIconForIdentifierOnCompletion(const std::string& bundleIdentifier,
                                              std::function<void(std::shared_ptr<const UXImage> icon)> completion);
    // The image at a store address, decoded through the checked decoder
    // (UXImageDecoding.h); the completion runs once on a queue of its own with
    // the image and success, or no image, failure and an error. Nothing goes
    // to the network: XJHealthInterfaceTesting scripts the bytes per address.
    void loadAppImageAtURLCompletionHandler(
        const std::string& url,
        std::function<void(std::shared_ptr<const UXImage> image, bool success, KQErrorRef error)> completion);

protected:
    XJAppImageManager() = default;
};
