/*
 * Declares the main page and a chooser base class with three pages built on it. Constructors are
 * protected, so a page is obtained from its static init(), which opens the accessors and registers
 * for changes before handing it out. The base class owns reading, writing and checkmarks for one
 * key, while a subclass supplies the rows and the setup values. Choosers report changes to the
 * main page by notification and hold no reference to it.
 */
#pragma once

// The screen-reader pages: the main page with its speaking-rate and volume
// sliders, and the gesture-direction, time-by-taps and speak-seconds choosers.

#include <memory>
#include <string>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTListController.h"

// Posted after a chooser has stored a choice or its switch has changed; the main page reloads in
// response.
inline constexpr const char AEQuoRelReloadNotification[] = "AEQuoRelReloadNotification";

class QuoRelController : public XTListController {
    KQ_CLASS(QuoRelController, XTListController)

public:
    static std::shared_ptr<QuoRelController> init();
    ~QuoRelController() override;
    std::vector<XTSpecifierRef> specifiers() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void reloadPage();
    void setTrovikPrefForKey(const KQValue& value, const std::string& key);
    std::string quoRelGestureDirectionSummary(const XTSpecifierRef&);
    std::string quoRelTremloTimeSummary(const XTSpecifierRef&);
    bool _trovikHasTremloTime();
    bool _trovikLocaleIsRTL();
    const std::shared_ptr<QEJDomainAccessor>& domainAccessor() const { return domainAccessor_; }
    const std::shared_ptr<QEJDomainAccessor>& globalDomainAccessor() const { return globalDomainAccessor_; }

protected:
    QuoRelController() = default;

private:
    // The first accessor serves the accessibility domain and is read and written; the global one
    // is only read, to find the locale.
    std::shared_ptr<QEJDomainAccessor> domainAccessor_, globalDomainAccessor_;
    // Kept so that the destructor can end the block registration.
    KQObserverToken reloadObserver_;
};

// What the three choosers share: a key, the row property that holds each
// row's value, and the value an absent key reads as.
class QuoRelChooserController : public XTListController {
    KQ_CLASS(QuoRelChooserController, XTListController)

public:
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Called after a tapped value has been stored. An override should call this version too, or
    // the checkmarks will not move.
    virtual void updateTableCheckedSelection(UXIndexPath selected);
    void setTrovikPrefForKey(const KQValue& value, const std::string& key);
    int64_t _selectedEncoding();
    const std::shared_ptr<QEJDomainAccessor>& domainAccessor() const { return domainAccessor_; }

protected:
    QuoRelChooserController() = default;
    // Must run once, from init(), after a shared_ptr owns the object.
    void _initChooser(std::string key, std::string property, int64_t fallback, bool frameworkSelectsFirst,
                      const std::vector<std::string>& watchedSettings);
    const std::string& property() const { return property_; }

private:
    std::shared_ptr<QEJDomainAccessor> domainAccessor_;
    std::string key_, property_;
    int64_t fallback_ = 1;
    // Whether the base list controller sees a tap before the shared handling does; needed on pages
    // that mix choices with other kinds of row.
    bool frameworkSelectsFirst_ = true;
};

class QuoRelGestureDirectionDetailController : public QuoRelChooserController {
    KQ_CLASS(QuoRelGestureDirectionDetailController, QuoRelChooserController)

public:
    static std::shared_ptr<QuoRelGestureDirectionDetailController> init();
    std::vector<XTSpecifierRef> specifiers() override;

protected:
    QuoRelGestureDirectionDetailController() = default;
};

class QuoRelTremloTimeDetailController : public QuoRelChooserController {
    KQ_CLASS(QuoRelTremloTimeDetailController, QuoRelChooserController)

public:
    static std::shared_ptr<QuoRelTremloTimeDetailController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    void updateTableCheckedSelection(UXIndexPath selected) override;
    void _updateEncodingFooter();
    void _previewHaptic(const XTSpecifierRef&);
    bool tremloTimeEnabled(const XTSpecifierRef&);
    void setTremloTimeEnabledSpecifier(const KQValue& value, const XTSpecifierRef&);
    const XTSpecifierRef& encodingGroupSpecifier() const { return encodingGroupSpecifier_; }

protected:
    QuoRelTremloTimeDetailController() = default;

private:
    // Null until specifiers() has found the group row; the footer update does nothing before then.
    XTSpecifierRef encodingGroupSpecifier_;
};

class QuoRelSpeakSecondsDetailController : public QuoRelChooserController {
    KQ_CLASS(QuoRelSpeakSecondsDetailController, QuoRelChooserController)

public:
    static std::shared_ptr<QuoRelSpeakSecondsDetailController> init();
    std::vector<XTSpecifierRef> specifiers() override;

protected:
    QuoRelSpeakSecondsDetailController() = default;
};
