#pragma once

// The alarm relevance plug-in: one element per alarm of the watch alarm app
// still ringing today, with the ring time (or, while snoozed, the time left),
// the alarm header image, an action opening the alarm app at that alarm and a
// relevance provider tied to the fire date.

#include <memory>
#include <string>

#include "platform/dispatch/QIFuture.h"
#include "platform/kits/relevance/ZFRelevance.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/alarms/GQAlarm.h"

class VeskaAlarmBundleConfiguration : public ZFBundleConfiguration {
    KQ_CLASS(VeskaAlarmBundleConfiguration, ZFBundleConfiguration)

public:
    // The sample class for the sample key; none for any other key (the live
    // and demo classes are named in Bundle.plist).
    const KQClass* dataSourceClassForKey(const std::string& key) const override;

protected:
    VeskaAlarmBundleConfiguration() = default;
};

class VeskaAlarmDataSource : public ZFElementDataSource {
    KQ_CLASS(VeskaAlarmDataSource, ZFElementDataSource)

public:
    std::vector<std::string> supportedSections() const override { return {ZFDefaultSectionIdentifier}; }
    // None here: only the subclasses have alarms.
    virtual QIFuture<GQAlarmList>::Ref todaysAlarms() { return nullptr; }
    void getElementsInSection(const std::string& section, Handler handler) override;

    static std::string bundleIdentifier();
    static ZFContentRef _alarmContentWithFireDate(const KQDate& fireDate, bool isSnoozing);
    // The provider of this kind of source for a fire date; none here.
    virtual ZFRelevanceProviderRef relevanceProviderForDate(const KQDate& /*date*/) const { return nullptr; }
    ZFElementRef _alarmElementWithFireDate(const KQDate& fireDate, bool isSnoozing, const std::string& identifier) const;

protected:
    VeskaAlarmDataSource() = default;
};

class VeskaAlarmSampleDataSource : public VeskaAlarmDataSource {
    KQ_CLASS(VeskaAlarmSampleDataSource, VeskaAlarmDataSource)

public:
    QIFuture<GQAlarmList>::Ref todaysAlarms() override;
    ZFRelevanceProviderRef relevanceProviderForDate(const KQDate& date) const override;

protected:
    VeskaAlarmSampleDataSource() = default;
};

class VeskaAlarmLiveDataSource : public VeskaAlarmDataSource {
    KQ_CLASS(VeskaAlarmLiveDataSource, VeskaAlarmDataSource)

public:
    ~VeskaAlarmLiveDataSource() override;
    void resume() override;
    void pause() override;
    void _alarmStoreChangedNotification(const KQNotification& notification);
    // The active alarms of this device among the next 20 (no sleep alarm)
    // whose next ring falls on the day of the call.
    QIFuture<GQAlarmList>::Ref todaysAlarms() override;
    ZFRelevanceProviderRef relevanceProviderForDate(const KQDate& date) const override;

    const std::shared_ptr<GQAlarmManager>& alarmManager() const { return alarmManager_; }

protected:
    VeskaAlarmLiveDataSource() = default;

private:
    std::shared_ptr<GQAlarmManager> alarmManager_;
    KQObserverToken changed_, reset_;
};

class VeskaAlarmDemoDataSource : public VeskaAlarmLiveDataSource {
    KQ_CLASS(VeskaAlarmDemoDataSource, VeskaAlarmLiveDataSource)

public:
    void getElementsInSection(const std::string& section, Handler handler) override;
    // Each element with a date provider carries instead one absolute provider
    // at that provider's start; the others pass unchanged.
    static ZFElementList _demoElementsFromElements(const ZFElementList& elements);

protected:
    VeskaAlarmDemoDataSource() = default;
};
