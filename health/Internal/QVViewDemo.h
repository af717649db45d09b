#pragma once

// View-demo mode: a second way to start the health app ("-QVViewDemo") that
// shows a list of view names instead of the app; choosing one opens that
// view's demo screen. The one demo shows the current-value cell with three
// made-up values. Main thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/Models/Data/QVDashboardCellValueSources.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXApplication.h"

class QVProfile;

inline constexpr const char QVViewDemoLaunchArgument[] = "-QVViewDemo";

class QVViewDemoAppDelegate : public UXResponder, public UXApplicationDelegate {
    KQ_CLASS(QVViewDemoAppDelegate, UXResponder)

public:
    static std::shared_ptr<QVViewDemoAppDelegate> init();
    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    const std::shared_ptr<UXWindow>& window() const { return window_; }
    void setWindow(std::shared_ptr<UXWindow> window) { window_ = std::move(window); }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    void setProfile(std::shared_ptr<QVProfile> profile) { profile_ = std::move(profile); }

protected:
    QVViewDemoAppDelegate() = default;

private:
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<QVProfile> profile_;
};

// What every demo screen adopts: it is made from the list's profile alone,
// through the list's table of screens by class name.
class QVViewDemoVCProtocol {
public:
    virtual ~QVViewDemoVCProtocol() = default;
    using InitWithProfile = std::function<std::shared_ptr<UXViewController>(const std::shared_ptr<QVProfile>&)>;
};

class QVViewDemoTableViewController : public XJTableViewController {
    KQ_CLASS(QVViewDemoTableViewController, XJTableViewController)

public:
    using DemoFactory = QVViewDemoVCProtocol::InitWithProfile;
    static std::shared_ptr<QVViewDemoTableViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    // The names listed, in row order, and the demo screen of each that has one.
    static const std::vector<std::string>& demoList();
    static const std::map<std::string, std::string>& demoMap();
    // Demo screens by class name, each made with the list's context.
    static const std::map<std::string, DemoFactory>& demoFactories();

    void viewDidLoad() override;
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    QVViewDemoTableViewController() = default;

private:
    std::shared_ptr<QVProfile> profile_;
};

// A display type of the demo's own: its name and icons in place of the registry's.
class QVCurrentValueTVCDemoFakeDisplayType : public XJDisplayType {
    KQ_CLASS(QVCurrentValueTVCDemoFakeDisplayType, XJDisplayType)

public:
    static std::shared_ptr<QVCurrentValueTVCDemoFakeDisplayType> init();
    const std::string& displayName() const override { return fakeDisplayName_; }
    void setDisplayName(std::string name) { fakeDisplayName_ = std::move(name); }
    UXImageRef unitIcon, displayTypeIcon;

protected:
    QVCurrentValueTVCDemoFakeDisplayType() : XJDisplayType(0) {}

private:
    std::string fakeDisplayName_;
};

class QVCurrentValueTVCDemoFakePrimaryValueSource : public KQObject, public QVDashboardCellPrimaryValueSource {
    KQ_CLASS(QVCurrentValueTVCDemoFakePrimaryValueSource, KQObject)

public:
    static std::shared_ptr<QVCurrentValueTVCDemoFakePrimaryValueSource> init();
    // The value text in the value font, then " " and the unit text in the unit font when there is a unit.
    UXAttributedStringRef mostRecentValueWithValueFontUnitFont(const UXFontRef& valueFont, const UXFontRef& unitFont) const override;
    std::shared_ptr<QVDashboardCellPrimaryValueSourceDelegate> primaryValueSourceDelegate() const override { return delegate_.lock(); }
    void setPrimaryValueSourceDelegate(const std::shared_ptr<QVDashboardCellPrimaryValueSourceDelegate>& delegate) override {
        delegate_ = delegate;
    }
    XJDisplayTypeRef displayType() const override { return displayType_; }
    XJDisplayCategoryRef displayCategory() const override { return displayCategory_; }
    std::optional<std::string> primaryValueContextualText() const override { return contextualText; }
    std::optional<KQDate> lastUpdated() const override { return std::nullopt; }

    XJDisplayTypeRef displayType_;
    XJDisplayCategoryRef displayCategory_;
    std::string mostRecentValueText, mostRecentUnitText;
    std::optional<std::string> contextualText;
    uint64_t marginMode = 0;

protected:
    QVCurrentValueTVCDemoFakePrimaryValueSource() = default;

private:
    std::weak_ptr<QVDashboardCellPrimaryValueSourceDelegate> delegate_;
};

class QVCurrentValueTVCDemoViewController : public XJTableViewController, public QVViewDemoVCProtocol {
    KQ_CLASS(QVCurrentValueTVCDemoViewController, XJTableViewController)

public:
    static std::shared_ptr<QVCurrentValueTVCDemoViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    const std::vector<std::shared_ptr<QVCurrentValueTVCDemoFakePrimaryValueSource>>& dataSources() const { return dataSources_; }
    std::vector<std::shared_ptr<QVCurrentValueTVCDemoFakePrimaryValueSource>> createDataSources() const;

    void viewDidLoad() override;
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return int64_t(dataSources_.size()); }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override;

protected:
    QVCurrentValueTVCDemoViewController() = default;

private:
    std::shared_ptr<QVProfile> profile_;
    std::vector<std::shared_ptr<QVCurrentValueTVCDemoFakePrimaryValueSource>> dataSources_;
};

// The app delegate class the launch arguments ask for: the view-demo shell's
// when "-QVViewDemo" is among them (after the program name), else the app's.
// The argument is taken out of `arguments`, since the toolkit refuses
// arguments it does not know.
const char* QVTakeLaunchDelegateClassName(std::vector<char*>& arguments);
