#pragma once

// List controllers of the settings kit: a page whose table shows a row
// list. The row list is filled by `specifiers` while it is empty and kept
// until `reloadSpecifiers`; group rows start the table's sections. The
// controller is its table's data source and delegate: it makes cells by
// kind or XTCellClassKey, moves a radio group's check mark, opens link rows
// and removes a row on a committed delete.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/settingskit/XTSpecifier.h"
#include "platform/settingskit/XTURLHandling.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class KQBundle;
class XTRootController;
class XTTableCell;

// A row's defaults value (XTDefaultsKey, XTKeyNameKey, XTDefaultValueKey);
// a write posts the row's XTValueChangedNotificationKey when it names one.
void XTWritePreferenceValueForSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
KQValue XTReadPreferenceValueForSpecifier(const XTSpecifierRef& specifier);

// What a page opened from a row adopts.
class XTController {
public:
    virtual ~XTController() = default;
    std::shared_ptr<UXViewController> parentController() const { return parent_.lock(); }
    void setParentController(const std::shared_ptr<UXViewController>& parent) { parent_ = parent; }
    std::shared_ptr<XTRootController> rootController() const { return root_.lock(); }
    void setRootController(const std::shared_ptr<XTRootController>& root) { root_ = root; }
    const XTSpecifierRef& specifier() const { return specifier_; }
    virtual void setSpecifier(const XTSpecifierRef& specifier) { specifier_ = specifier; }
    // Pushes on the page's navigation controller.
    virtual void showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated);
    virtual void setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    virtual KQValue readPreferenceValue(const XTSpecifierRef& specifier);

private:
    std::weak_ptr<UXViewController> parent_;
    std::weak_ptr<XTRootController> root_;
    XTSpecifierRef specifier_;
};

// Decides whether a row naming watch capabilities stays (required and
// forbidden capability arrays); rows are kept while no check is set.
using XTWatchCapabilityCheck = std::function<bool(const KQArray& required, const KQArray& forbidden)>;
void XTSetCustomWatchCapabilityCheck(XTWatchCapabilityCheck check);

class XTListController : public UXViewController,
                         public XTController,
                         public UXTableViewDataSource,
                         public UXTableViewDelegate,
                         public XTViewControllerOffsetProtocol,
                         public XTSuspendedStateProtocol {
    KQ_CLASS(XTListController, UXViewController)

public:
    static std::shared_ptr<XTListController> init();

    // Subclasses override to fill the list while it is empty (see mutableSpecifiers);
    // the base answers the list as it stands.
    virtual std::vector<XTSpecifierRef> specifiers();
    // Empties the list, asks `specifiers` again and reloads the table.
    virtual void reloadSpecifiers();
    // Redraws from the current rows.
    void reload();
    void setSpecifiers(std::vector<XTSpecifierRef> specifiers);

    // Lookups over the flat list (groups included).
    XTSpecifierRef specifierForID(const std::string& identifier);
    XTSpecifierRef specifierAtIndex(int64_t index);
    int64_t indexOfSpecifier(const XTSpecifierRef& specifier);  // -1 when absent
    int64_t indexOfSpecifierID(const std::string& identifier);
    // Table positions: sections begin at groups; -1 / none when out of range.
    int64_t indexForIndexPath(UXIndexPath path);
    std::optional<UXIndexPath> indexPathForIndex(int64_t index);
    std::optional<UXIndexPath> indexPathForSpecifier(const XTSpecifierRef& specifier);
    // The group row a row belongs to (nil before the first group).
    XTSpecifierRef groupSpecifierForSpecifier(const XTSpecifierRef& specifier);
    std::vector<XTSpecifierRef> specifiersInGroup(const XTSpecifierRef& group);

    void insertSpecifierAtIndexAnimated(const XTSpecifierRef& specifier, int64_t index, bool animated);
    void insertSpecifierAfterSpecifierAnimated(const XTSpecifierRef& specifier, const XTSpecifierRef& after, bool animated);
    void addSpecifierAnimated(const XTSpecifierRef& specifier, bool animated);
    void insertContiguousSpecifiersAtIndexAnimated(const std::vector<XTSpecifierRef>& specifiers, int64_t index, bool animated);
    void addSpecifiersAnimated(const std::vector<XTSpecifierRef>& specifiers, bool animated);
    void removeSpecifierAnimated(const XTSpecifierRef& specifier, bool animated);
    void removeSpecifierAtIndexAnimated(int64_t index, bool animated);
    void removeContiguousSpecifiersAnimated(const std::vector<XTSpecifierRef>& specifiers, bool animated);
    void reloadSpecifierAnimated(const XTSpecifierRef& specifier, bool animated);
    // The list becomes `specifiers`; rows kept (the same objects) stay, the table changes in one batch.
    void replaceAllSpecifiersAnimated(std::vector<XTSpecifierRef> specifiers, bool animated);
    // `replaced` (contiguous, from its first row's place) gives way to `with` in one batch;
    // nothing when the first row of `replaced` is not in the list.
    void replaceContiguousSpecifiersWithSpecifiersAnimated(const std::vector<XTSpecifierRef>& replaced,
                                                           const std::vector<XTSpecifierRef>& with, bool animated);
    void reloadSpecifier(const XTSpecifierRef& specifier) { reloadSpecifierAnimated(specifier, false); }
    void reloadSpecifierID(const std::string& identifier) { reloadSpecifier(specifierForID(identifier)); }

    // Row files of this controller's bundle (its class's bundle unless given).
    std::vector<XTSpecifierRef> loadSpecifiersFromPlistNameTarget(const std::string& name,
                                                                  const std::shared_ptr<KQObject>& target);
    std::vector<XTSpecifierRef> loadSpecifiersFromPlistNameTargetBundle(const std::string& name,
                                                                        const std::shared_ptr<KQObject>& target,
                                                                        const std::shared_ptr<KQBundle>& bundle);
    std::shared_ptr<KQBundle> bundle() const;

    // The page a link row opens: its detail class (by class or XTDetailClassKey,
    // resolved in this page's bundle, then the platform), a bundle row's principal,
    // or XTListItemsController for a choice list; nil (logged) when none is made.
    virtual std::shared_ptr<UXViewController> controllerForSpecifier(const XTSpecifierRef& specifier);
    // Opens the row's page now, as a tap does; a row naming a pane bundle loads it then. A row
    // whose target answers a controller-load action reaches the list through it.
    virtual void lazyLoadBundle(const XTSpecifierRef& specifier);
    // Folders where rows naming a bundle (XTBundlePathKey) find it; a row flagged
    // XTSearchVeskaInternalSettingsBundlePath also looks in XTInternalSettingsBundleFolder.
    static void setBundleFolders(std::vector<std::string> folders);
    static std::vector<std::string> bundleFolders();

    // Values: the row's key in the row's domain, falling back to XTDefaultValueKey.
    void setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) override;
    KQValue readPreferenceValue(const XTSpecifierRef& specifier) override;
    // The row's current value: its getter's answer, else readPreferenceValue.
    KQValue valueForSpecifier(const XTSpecifierRef& specifier);

    // Lifecycle hooks and appearance colours.
    virtual void willBecomeActive() {}
    virtual void willResignActive() {}
    virtual void suspend() {}
    virtual std::string localizedPaneTitle() { return {}; }
    virtual bool shouldReloadSpecifiersOnResume() { return false; }
    // The class of the page's table view (a UXTableView subclass made by its
    // factory); nil for the plain grouped table.
    virtual const KQClass* tableViewClass() { return nullptr; }
    std::string backgroundColorName = "groupTableViewBackground";
    std::string cellBackgroundColorName = "white";
    std::string textColorName = "black";
    // The colours of list pages, as the host app sets them: appearance values of the list controller's
    // class (UXAppearance.h: "backgroundColor", "foregroundColor" the rows', "textColor", "altTextColor"
    // the rows' values, "separatorColor", "buttonTextColor", "cellHighlightColor", "editableTextColor",
    // "editablePlaceholderTextColor", "editableInsertionPointColor", "footerHyperlinkColor", "usesDarkTheme"). `appearance()`
    // gives them for every list, the kit's light colours where the host set none; a page takes those
    // set for its own class inside what encloses it, and shows them in its table and rows (a colour a
    // row sets on itself wins).
    struct Appearance {
        UXColorRef backgroundColor;
        UXColorRef separatorColor;
        UXColorRef textColor;
        UXColorRef buttonTextColor;
        // The background of a selected cell, when the host sets one.
        UXColorRef cellHighlightColor;
        UXColorRef foregroundColor;
        UXColorRef altTextColor;
        UXColorRef editableTextColor;
        UXColorRef editablePlaceholderTextColor;
        UXColorRef editableInsertionPointColor;
        // A footer's link; none: the tint the footer inherits.
        UXColorRef footerHyperlinkColor;
        bool usesDarkTheme = false;
    };
    static Appearance appearance();

    const std::shared_ptr<UXTableView>& table();
    // Data only: cells are not reused here.
    void setReusesCells(bool reuses) { reusesCells_ = reuses; }
    bool reusesCells() const { return reusesCells_; }

    // The scroll position, as a URL saves and restores it: how far the rows are scrolled down.
    double verticalContentOffset() override;
    // Taken at once while the list is in a window, else when it next appears.
    void setDesiredVerticalContentOffset(double offset) override;
    // The row (by identifier) the list scrolls to once it is shown holding that row; kept until then.
    void setDesiredVerticalContentOffsetItemNamed(const std::string& name) override;
    const std::string& desiredVerticalContentOffsetItemName() const { return desiredOffsetItemName_; }
    // Scrolls the row of that identifier to the top of the list; whether the list has it.
    bool _scrollToSpecifierWithIDAnimated(const std::string& identifier, bool animated);
    // A list may stay on screen when the app comes back from the suspended state; a page
    // that must not (one that opens the keyboard on a text) answers NO.
    bool canBeShownFromSuspendedState() override { return true; }
    // YES: once the page has appeared, its first text row's field takes the keyboard.
    virtual bool shouldSelectResponderOnAppearance() const { return false; }

    // Table data source and delegate.
    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXView> tableViewViewForFooterInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    // A group's header view made by class name is as tall as it says for the table's width.
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewHeightForFooterInSectionOfTable(UXTableView& table, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // The table's row height, or more where the row's cell lays its content out by constraints that need more.
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                      UXIndexPath path) override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void _appearanceWillApply(const std::vector<const KQClass*>& enclosing) override;

protected:
    XTListController() = default;
    void _initListController();

    std::vector<XTSpecifierRef>& mutableSpecifiers() { return specifiers_; }
    bool hasSpecifiers() const { return !specifiers_.empty(); }
    // The list, filled through `specifiers` if empty.
    const std::vector<XTSpecifierRef>& rows();

    // The cell of a row, by XTCellClassKey (an XTTableCell class) or kind.
    virtual std::shared_ptr<XTTableCell> cellForSpecifier(const XTSpecifierRef& specifier);
    // A checked radio item moves the group's check and calls the group's target setter if any.
    void selectRadioItem(const XTSpecifierRef& item);
    // An alert with the row's texts; OK performs its button action.
    void confirmSpecifier(const std::shared_ptr<XTConfirmationSpecifier>& row);

private:
    struct Section {
        XTSpecifierRef group;  // nil for rows before the first group
        size_t first = 0;      // index of the first non-group row
        size_t count = 0;
    };
    std::vector<Section> sections();
    void tableChanged(const std::vector<XTSpecifierRef>& rowsBefore);
    // The host's colours for a list of `cls` inside `enclosing`, nil where it set none.
    static Appearance appearanceValues(const KQClass* cls, const std::vector<const KQClass*>& enclosing);
    // This page's, where it stands now; shown in its table and a row.
    Appearance palette() const;
    void showPalette(const Appearance& palette);
    void showPaletteInCell(const Appearance& palette, XTTableCell& cell);
    // The wanted position, where the table can take it now.
    void applyDesiredPosition();

    std::vector<XTSpecifierRef> specifiers_;
    std::shared_ptr<UXTableView> table_;
    bool reusesCells_ = false;
    std::string desiredOffsetItemName_;
    std::optional<double> desiredOffset_;
};

// A detail page without a table.
class XTViewController : public UXViewController, public XTController {
    KQ_CLASS(XTViewController, UXViewController)

public:
    static std::shared_ptr<XTViewController> init();

protected:
    XTViewController() = default;
};

// A modal list page closed with dismiss.
class XTSetupController : public XTListController {
    KQ_CLASS(XTSetupController, XTListController)

public:
    static std::shared_ptr<XTSetupController> init();
    // Animated.
    void dismiss() { dismissAnimated(true); }
    void dismissAnimated(bool animated);

protected:
    XTSetupController() = default;
};

// The root of a settings tree: writes go to the row's domain like a list's.
class XTRootController : public XTListController {
    KQ_CLASS(XTRootController, XTListController)

public:
    static std::shared_ptr<XTRootController> init();

protected:
    XTRootController() = default;
};

// The choice list a LinkList row opens: one ListItem row per title of the
// row's values and titles (or its titles / values data-source selectors);
// picking one checks it, writes the value through the opening row and has
// the parent page reload that row.
class XTListItemsController : public XTListController {
    KQ_CLASS(XTListItemsController, XTListController)

public:
    static std::shared_ptr<XTListItemsController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    XTListItemsController() = default;
};

// The editing styles of XTEditableListController (0 none, 1 delete, 2 insert).
enum class XTEditingStyle : int64_t { None = 0, Delete = 1, Insert = 2 };

// A list whose rows the user edits: an Edit button in the navigation bar
// toggles editing; committed deletes remove the row.
class XTEditableListController : public XTListController {
    KQ_CLASS(XTEditableListController, XTListController)

public:
    static std::shared_ptr<XTEditableListController> init();
    XTEditingStyle editingStyle() const { return editingStyle_; }
    void setEditingStyle(XTEditingStyle style) { editingStyle_ = style; }
    bool isEditing() const { return editing_; }
    virtual void setEditingAnimated(bool editing, bool animated);
    void setEditingButtonHiddenAnimated(bool hidden, bool animated);
    // Called before a deleted row is removed; NO keeps it.
    virtual bool performDeletionActionForSpecifier(const XTSpecifierRef&) { return true; }

    void viewDidLoad() override;
    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                      UXIndexPath path) override;

protected:
    XTEditableListController() = default;

private:
    void updateEditButton();
    XTEditingStyle editingStyle_ = XTEditingStyle::Delete;
    bool editing_ = false;
    bool editButtonHidden_ = false;
};
