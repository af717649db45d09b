#pragma once

// A server-driven page model: an object model holds pages; a page may have
// a table of sections of rows (each row with its table cell, a label and
// an optional link), paragraphs, buttons and links. Pressing a button or a
// link goes to the object model's delegate. Styles for setup pages derive
// from XKTFarpaneSetupStyle. KFPLoader reads the markup.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXViewController.h"

class KFPObjectModel;
class UXNavigationController;

class KFPTableCell : public KQObject {
    KQ_CLASS(KFPTableCell, KQObject)

public:
    static std::shared_ptr<KFPTableCell> init() { return std::shared_ptr<KFPTableCell>(new KFPTableCell()); }
    const UXColorRef& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(UXColorRef color) { backgroundColor_ = std::move(color); }

protected:
    KFPTableCell() = default;

private:
    UXColorRef backgroundColor_;
};

// A link: its URL as written (relative ones resolve against the document's
// base URL when pressed), the method ("get" or "post") and its title.
struct KFPLink {
    std::string url;
    std::string method = "get";
    std::string title;
};

struct KFPButton {
    std::string name;
    std::string title;
    KQDictionary attributes;
};

struct KFPRow {
    std::shared_ptr<KFPTableCell> tableCell = KFPTableCell::init();
    std::string label;
    std::optional<KFPLink> link;
};

struct KFPSection {
    std::vector<KFPRow> rows{};
    std::string title{};
};

struct KFPTableViewOM {
    std::vector<KFPSection> sections;
};

class KFPObjectModelDelegate {
public:
    virtual ~KFPObjectModelDelegate() = default;
    virtual std::shared_ptr<UXViewController> parentViewControllerForObjectModel(const std::shared_ptr<KFPObjectModel>& model) = 0;
    virtual void objectModelPressedButtonAttributes(const std::shared_ptr<KFPObjectModel>& model, const std::string& name,
                                                    const KQDictionary& attributes) = 0;
    // `url` is absolute (resolved against the document's base URL).
    virtual void objectModelPressedLinkHttpMethod(const std::shared_ptr<KFPObjectModel>& model, const std::string& url,
                                                  const std::string& method) = 0;
    virtual void objectModelDidNavigateBackFromControllerWithGesture(const std::shared_ptr<KFPObjectModel>&,
                                                                     const std::shared_ptr<UXViewController>&, bool) {}
};

// One page; shown as a view controller of labels and titled buttons.
class KFPPage : public UXViewController {
    KQ_CLASS(KFPPage, UXViewController)

public:
    static std::shared_ptr<KFPPage> init() { return std::shared_ptr<KFPPage>(new KFPPage()); }
    bool hasTableView() const { return hasTableView_; }
    KFPTableViewOM& tableViewOM() { return table_; }
    const KFPTableViewOM& tableViewOM() const { return table_; }
    // A page with a table (possibly empty).
    void setTableViewOM(KFPTableViewOM table) {
        table_ = std::move(table);
        hasTableView_ = true;
    }

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    // Default pages are the ones shown when the document arrives.
    bool isDefaultPage() const { return default_; }
    void setDefaultPage(bool isDefault) { default_ = isDefault; }
    const std::vector<std::string>& paragraphs() const { return paragraphs_; }
    void addParagraph(std::string text) { paragraphs_.push_back(std::move(text)); }
    const std::vector<KFPButton>& buttons() const { return buttons_; }
    void addButton(KFPButton button) { buttons_.push_back(std::move(button)); }
    const std::vector<KFPLink>& links() const { return links_; }
    void addLink(KFPLink link) { links_.push_back(std::move(link)); }

    // The loading state while a link of the page is followed.
    bool isLoading() const { return loading_; }
    void setLoading(bool loading) { loading_ = loading; }

    std::shared_ptr<KFPObjectModel> objectModel() const { return objectModel_.lock(); }
    // What a tap does; also the test face. A name or link the page lacks is ignored.
    void pressButtonNamed(const std::string& name);
    void pressLink(const KFPLink& link);

    void loadView() override;

protected:
    KFPPage() = default;

private:
    friend class KFPObjectModel;
    bool hasTableView_ = false;
    KFPTableViewOM table_;
    std::string identifier_;
    bool default_ = true;
    std::vector<std::string> paragraphs_;
    std::vector<KFPButton> buttons_;
    std::vector<KFPLink> links_;
    bool loading_ = false;
    std::weak_ptr<KFPObjectModel> objectModel_;
};

class KFPObjectModel : public KQObject {
    KQ_CLASS(KFPObjectModel, KQObject)

public:
    static std::shared_ptr<KFPObjectModel> init() { return std::shared_ptr<KFPObjectModel>(new KFPObjectModel()); }
    const std::vector<std::shared_ptr<KFPPage>>& allPages() const { return pages_; }
    void addPage(std::shared_ptr<KFPPage> page);
    std::vector<std::shared_ptr<KFPPage>> defaultPages() const;
    // The pages of this model that are on a navigation stack now, in page order.
    std::vector<std::shared_ptr<KFPPage>> displayedPages() const;
    // The last displayed page, else the first default page.
    std::shared_ptr<KFPPage> visiblePage() const;

    // The styles applied, in order (XKTFarpaneSetupStyle records itself).
    std::vector<std::string> appliedStyles;

    // Values the document gives its client (texts of dialogs and such).
    const KQDictionary& clientInfo() const { return clientInfo_; }
    void setClientInfo(KQDictionary info) { clientInfo_ = std::move(info); }
    // What a "post" link sends back; nil when the document has none.
    const std::optional<KQDictionary>& postbackData() const { return postback_; }
    void setPostbackData(std::optional<KQDictionary> data) { postback_ = std::move(data); }
    // The URL relative links resolve against.
    const std::string& baseURL() const { return baseURL_; }
    void setBaseURL(std::string url) { baseURL_ = std::move(url); }

    void setDelegate(std::weak_ptr<KFPObjectModelDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<KFPObjectModelDelegate> delegate() const { return delegate_.lock(); }
    // Pushes the default pages onto the navigation controller (only the last animated).
    void presentInNavigationControllerAnimated(const std::shared_ptr<UXNavigationController>& navigation, bool animated);

protected:
    KFPObjectModel() = default;

private:
    std::vector<std::shared_ptr<KFPPage>> pages_;
    KQDictionary clientInfo_;
    std::optional<KQDictionary> postback_;
    std::string baseURL_;
    std::weak_ptr<KFPObjectModelDelegate> delegate_;
};

// `relative` resolved against `base` ("" when it cannot be).
std::string KFPResolveURL(const std::string& relative, const std::string& base);

// The companion settings kit's style for server-driven setup pages. Its own
// look is the platform's business; here it records that it was applied.
class XKTFarpaneSetupStyle : public KQObject {
    KQ_CLASS(XKTFarpaneSetupStyle, KQObject)

public:
    virtual void applyToObjectModel(const std::shared_ptr<KFPObjectModel>& model) {
        if (model) model->appliedStyles.push_back("XKTFarpaneSetupStyle");
    }

protected:
    XKTFarpaneSetupStyle() = default;
};
