/*
 * Turns alarms into relevance elements, each with text, a header image, an open action and, where
 * the source has one, a relevance provider. A request enters getElementsInSection, which takes a
 * future from the virtual todaysAlarms and builds the elements when it completes. Subclasses
 * supply the alarms and the provider: a fixed one for samples, the alarm store for live use. The
 * live source observes its manager between resume and pause, and a change only invalidates the
 * engine's elements. The demo source rewrites the live result before handing it on.
 */
#include "face-extensions/VeskaAlarmDataSource/VeskaAlarmDataSource.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/faces/ZLVTextProviders.h"

KQ_REGISTER_CLASS(VeskaAlarmBundleConfiguration)
KQ_REGISTER_CLASS(VeskaAlarmSampleDataSource)
KQ_REGISTER_CLASS(VeskaAlarmLiveDataSource)
KQ_REGISTER_CLASS(VeskaAlarmDemoDataSource)

namespace {

// Serves as bundle identifier, as target of the open action and as prefix of element identifiers,
// so a change here alters all three.
constexpr const char kApplicationID[] = "com.orvane.VeskaAlarm";
constexpr size_t kMaxAlarms = 20;
constexpr int64_t kContentStyle = 1;

std::shared_ptr<KQBundle> pluginBundle() { return KQBundle::bundleForClass(VeskaAlarmDataSource::kqClass()); }

// A missing text is empty: a card never shows a key.
std::string localized(const char* key) {
    auto bundle = pluginBundle();
    return bundle ? bundle->localizedStringForKey(key, std::string()) : std::string();
}

}  // namespace

const KQClass* VeskaAlarmBundleConfiguration::dataSourceClassForKey(const std::string& key) const {
    return key == ZFSampleDataSourceKey ? VeskaAlarmSampleDataSource::kqClass() : nullptr;
}

std::string VeskaAlarmDataSource::bundleIdentifier() { return kApplicationID; }

void VeskaAlarmDataSource::getElementsInSection(const std::string& section, Handler handler) {
    if (section != ZFDefaultSectionIdentifier) {
        handler({});
        return;
    }
    auto future = todaysAlarms();
    // A source without alarms still answers, or the engine would wait for ever.
    if (!future) {
        handler({});
        return;
    }
    // The completion may run after this call returns, so it holds a strong reference that keeps
    // the source alive until then.
    auto self = std::static_pointer_cast<const VeskaAlarmDataSource>(shared_from_this());
    future->addCompletionBlock([self, handler](const std::optional<GQAlarmList>& alarms, const KQErrorRef& error) {
        // A failed query and a day without alarms look the same to the caller: an empty list.
        if (error || !alarms || alarms->empty()) {
            handler({});
            return;
        }
        ZFElementList elements;
        for (const auto& alarm : *alarms)
            elements.push_back(
                self->_alarmElementWithFireDate(alarm->nextFireDate(), alarm->isSnoozed(), alarm->alarmIDString()));
        handler(elements);
    });
}

ZFContentRef VeskaAlarmDataSource::_alarmContentWithFireDate(const KQDate& fireDate, bool isSnoozing) {
    auto content = ZFContent::contentWithStyle(kContentStyle);
    content->headerTextProvider = ZLVSimpleTextProvider::textProviderWithText(
        localized(isSnoozing ? "UP_NEXT_ALARMS_SNOOZING_TITLE" : "UP_NEXT_ALARMS_TITLE"));
    // With a fire date of 07:09, a snoozed alarm seen at 07:02 counts down from seven minutes,
    // while one not snoozed shows the time 07:09.
    if (isSnoozing) {
        content->description1TextProvider = ZLVRelativeDateTextProvider::textProviderWithDateStyleUnits(
            fireDate, ZLVRelativeDateStyleTimer, KQCalendarUnitHour | KQCalendarUnitMinute | KQCalendarUnitSecond);
    } else {
        content->description1TextProvider = ZLVTimeTextProvider::textProviderWithDate(fireDate);
    }
    content->overrideHeaderImagePath = KQBundle::pathForImageNamed("SG_sm_alarmscolor", pluginBundle());
    return content;
}

ZFElementRef VeskaAlarmDataSource::_alarmElementWithFireDate(const KQDate& fireDate, bool isSnoozing,
                                                            const std::string& identifier) const {
    auto provider = relevanceProviderForDate(fireDate);
    // The identifier is the store's: it must stay one path component of the URL.
    auto url = KQFormat("veskaalarm://list/%@", KQURL::percentEncodeQueryValue(identifier));
    auto action = ZFElementOpenAction::initWithURLApplicationID(url, kApplicationID);
    auto content = _alarmContentWithFireDate(fireDate, isSnoozing);
    auto elementID = KQFormat("%@.%@", kApplicationID, identifier);
    std::vector<ZFRelevanceProviderRef> providers;
    // The base class returns a null provider; skipping it leaves the list empty instead of holding
    // a null entry.
    if (provider) providers.push_back(provider);
    return ZFElement::initWithIdentifier(elementID, content, action, providers);
}

QIFuture<GQAlarmList>::Ref VeskaAlarmSampleDataSource::todaysAlarms() {
    return QIFuture<GQAlarmList>::futureWithResult({GQAlarm::alarmWithHourMinute(7, 0)});
}

ZFRelevanceProviderRef VeskaAlarmSampleDataSource::relevanceProviderForDate(const KQDate&) const {
    return ZFUISampleRelevanceProviderForPosition(1.0);
}

VeskaAlarmLiveDataSource::~VeskaAlarmLiveDataSource() { pause(); }

void VeskaAlarmLiveDataSource::resume() {
    // Drops the registrations and manager of an earlier resume, so that calling resume twice does
    // not leave two sets of observers.
    pause();
    alarmManager_ = GQAlarmManager::init();
    auto& center = KQNotificationCenter::defaultCenter();
    // The source must already be owned by a shared_ptr here. The center gets a weak reference,
    // since a strong one would keep the destructor, which unregisters, from running.
    std::weak_ptr<VeskaAlarmLiveDataSource> weak =
        std::static_pointer_cast<VeskaAlarmLiveDataSource>(shared_from_this());
    // Both registrations pass the manager's pointer, so alarmManager_ has to be set first.
    auto observe = [&](const char* name) {
        return center.addObserver<VeskaAlarmLiveDataSource>(
            weak, name, alarmManager_.get(), nullptr,
            [](VeskaAlarmLiveDataSource& source, const KQNotification& n) { source._alarmStoreChangedNotification(n); });
    };
    changed_ = observe(GQAlarmManagerAlarmsChanged);
    reset_ = observe(GQAlarmManagerStateReset);
}

void VeskaAlarmLiveDataSource::pause() {
    auto& center = KQNotificationCenter::defaultCenter();
    // Observers go before the manager, because they were registered with its raw pointer. This
    // also runs on a source never resumed, with the tokens still in their default state.
    center.removeObserver(changed_);
    center.removeObserver(reset_);
    changed_.reset();
    reset_.reset();
    alarmManager_.reset();
}

void VeskaAlarmLiveDataSource::_alarmStoreChangedNotification(const KQNotification&) {
    if (auto engine = delegate()) engine->invalidateElements();
}

QIFuture<GQAlarmList>::Ref VeskaAlarmLiveDataSource::todaysAlarms() {
    // Read once and captured by value: a query made just before midnight and answered after it is
    // still filtered by the day it was made.
    const KQDate now = KQDate::now();
    // Asked outside resume and pause, a manager of the call's own answers.
    auto manager = alarmManager_ ? alarmManager_ : GQAlarmManager::init();
    return manager->nextAlarmsForDate(now, kMaxAlarms, false)->flatMap<GQAlarmList>([now](const GQAlarmList& alarms) {
        const KQDate start = ZLVStartOfDayForDate(now), end = ZLVEndOfDayForDate(now);
        GQAlarmList today;
        for (const auto& alarm : alarms) {
            const KQDate fire = alarm->nextFireDate();
            // Both day bounds are inclusive. The limit of 20 applied to the query, so this filter
            // can only shorten the list.
            if (alarm->isActiveAndEnabledForThisDevice() && fire >= start && fire <= end) today.push_back(alarm);
        }
        return QIFuture<GQAlarmList>::futureWithResult(today);
    });
}

ZFRelevanceProviderRef VeskaAlarmLiveDataSource::relevanceProviderForDate(const KQDate& date) const {
    // The demo source searches for this provider type; with another type its elements would pass
    // through unchanged.
    return ZFDateRelevanceProvider::initWithEventDate(date);
}

void VeskaAlarmDemoDataSource::getElementsInSection(const std::string& section, Handler handler) {
    // The section is captured by value because the handler may run after this call has returned.
    VeskaAlarmLiveDataSource::getElementsInSection(section, [section, handler](const ZFElementList& elements) {
        handler(section == ZFDefaultSectionIdentifier ? _demoElementsFromElements(elements) : elements);
    });
}

ZFElementList VeskaAlarmDemoDataSource::_demoElementsFromElements(const ZFElementList& elements) {
    ZFElementList demo;
    for (const auto& element : elements) {
        std::shared_ptr<const ZFDateRelevanceProvider> dated;
        // Stops at the first date provider; dated stays null when there is none.
        for (const auto& provider : element->relevanceProviders())
            if ((dated = kq::as<const ZFDateRelevanceProvider>(provider))) break;
        const auto start = dated ? dated->interval().startDate : std::nullopt;
        if (!start) {
            demo.push_back(element);
            continue;
        }
        // The new list replaces the old one whole: a date provider starting at 07:00 plus a second
        // provider become one absolute provider at 07:00.
        demo.push_back(ZFElement::initWithIdentifier(element->identifier(), element->content(), element->action(),
                                                     {ZFAbsoluteRelevanceProviderForDate(*start)},
                                                     element->privacyBehavior()));
    }
    return demo;
}
