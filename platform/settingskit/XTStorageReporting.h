#pragma once

// Storage usage of the phone settings host: a usage bundle's principal
// adopts XTStorageReporting; the host lists its apps with their categories
// and sizes, asks whether a category may be deleted, deletes it, and opens
// the app's detail page (XTUsageBundleDetailController unless the reporter
// names another class).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTTableCell.h"

class XTUsageBundleApp;

class XTUsageBundleCategory : public KQObject {
    KQ_CLASS(XTUsageBundleCategory, KQObject)

public:
    static std::shared_ptr<XTUsageBundleCategory> categoryNamedWithIdentifierForUsageBundleApp(
        std::string name, std::string identifier, const std::shared_ptr<XTUsageBundleApp>& app);
    std::string name;
    std::string identifier;
    std::shared_ptr<XTUsageBundleApp> usageBundleApp() const { return app_.lock(); }
    // Values a reporter attaches to its categories, kept (and retained) by the category.
    KQValue associatedValueForKey(const std::string& key) const { return associated_.get(key); }
    void setAssociatedValueForKey(const KQValue& value, const std::string& key) { associated_.set(key, value); }

protected:
    XTUsageBundleCategory() = default;

private:
    std::weak_ptr<XTUsageBundleApp> app_;
    KQDictionary associated_;
};

// The row properties of the detail page: the category a row shows, and the app of the page's own row.
inline constexpr const char XTUsageBundleCategoryKey[] = "usageCategory";
inline constexpr const char XTUsageBundleAppKey[] = "usageBundleApp";

class XTUsageBundleApp : public KQObject {
    KQ_CLASS(XTUsageBundleApp, KQObject)

public:
    static std::shared_ptr<XTUsageBundleApp> usageBundleAppWithBundleIdentifierName(std::string bundleIdentifier,
                                                                                    std::string name);
    std::string bundleIdentifier;
    std::string name;
    double totalSize = 0;  // bytes
    std::vector<std::shared_ptr<XTUsageBundleCategory>> categories;

protected:
    XTUsageBundleApp() = default;
};

class XTStorageReporting {
public:
    virtual ~XTStorageReporting() = default;
    virtual std::vector<std::shared_ptr<XTUsageBundleApp>> usageBundleApps() = 0;
    // Bytes.
    virtual double sizeForCategory(const std::shared_ptr<XTUsageBundleCategory>& category) = 0;
    virtual bool allowDeletionForCategory(const std::shared_ptr<XTUsageBundleCategory>&) { return false; }
    virtual bool deleteDataForCategoryWithError(const std::shared_ptr<XTUsageBundleCategory>&, KQErrorRef* error) {
        if (error) *error = nullptr;
        return false;
    }
    // nil: the kit's XTUsageBundleDetailController.
    virtual const KQClass* usageDetailControllerClassForUsageBundleApp(const std::shared_ptr<XTUsageBundleApp>&) {
        return nullptr;
    }
};

// "12.3 MB"-style text of a byte count (powers of 1000, one decimal above KB).
std::string XTLocalizedSizeString(double bytes);

// A row showing a size as its detail text: a byte count written out, or the text its getter gave.
class XTUsageBundleCell : public XTTableCell {
    KQ_CLASS(XTUsageBundleCell, XTTableCell)

public:
    static std::shared_ptr<XTUsageBundleCell> initWithSpecifier(const XTSpecifierRef& specifier);
    // The cell a row naming this class gets: the same title-and-size row, its row given at refresh.
    static std::shared_ptr<XTUsageBundleCell> init() { return initWithSpecifier(nullptr); }
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;

protected:
    XTUsageBundleCell() = default;
};

// The detail page of one app: a row per category with its size, the
// "TOTAL_SIZE" row, and for a category that may be deleted a delete button
// that asks first (showDeleteDataConfirmationAlert); after a deletion the
// page rebuilds and the page that opened it reloads the opening row.
class XTUsageBundleDetailController : public XTListController {
    KQ_CLASS(XTUsageBundleDetailController, XTListController)

public:
    static std::shared_ptr<XTUsageBundleDetailController> init();
    std::shared_ptr<XTStorageReporting> storageReporter;
    std::shared_ptr<XTUsageBundleApp> usageBundleApp;

    std::vector<XTSpecifierRef> specifiers() override;
    void showDeleteDataConfirmationAlert(const std::shared_ptr<XTUsageBundleCategory>& category);
    // The last deletion's error (nil after a success).
    KQErrorRef lastDeletionError;

protected:
    XTUsageBundleDetailController() = default;
    std::shared_ptr<XTTableCell> cellForSpecifier(const XTSpecifierRef& specifier) override;
};
