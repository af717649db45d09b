#include "registry/store/VXLocalPropertyMonitor.h"
#include "registry/store/VXLocalPropertyMonitorTesting.h"

#include <exception>
#include <map>
#include <mutex>

#include "platform/archive/KQBoxedValue.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQSystemVersion.h"
#include "platform/dispatch/KQClock.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXMagicSwitchHelper.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/kits/registry/VXValueAdditions.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/devicelink/wire/VXDeviceProperties.h"
#include "registry/store/VXExceptionDescription.h"

KQ_REGISTER_SECURE_CODING(VXLocalPropertyMonitor)

namespace kq::detail {
namespace {

constexpr const char* kPropertyCacheKey = "propertyCache";
constexpr const char* kUnknown = "Unknown";
constexpr const char* kRegistryDomain = "com.orvane.VeskaRegistry";
constexpr const char* kDaemonDomain = "com.orvane.veskaregistryd";

constexpr const char* kTelephonyCapability = "4AA3FF3B-3224-42E6-995E-481F49AE9260";

constexpr const char* kFixedCapabilities[] = {
    "02168E84-5DD8-4B19-9204-A79F04B33A32",
    "07E81B2D-193A-4898-BBA4-B15E85A96BE5",
    "307631AF-B309-4885-A4F2-122F156AF14B",
    "41453C7F-5D99-4842-9DE4-F37E3A4D9D50",
    "8A7396EE-44E9-401D-8546-9F60232B29E7",
    "EE952AF6-9A20-42FC-B4CB-992D2C6AEFEA",
    "B4B27F79-6817-4254-9232-37BFB09CE1B5",
    "39F111D2-C3D1-4CCC-AB05-E464DE58625D",
    "5EB8B901-444F-48F5-827F-03C90C093368",
    "62AA8EC5-64FC-43D1-B856-D28D6520FA30",
    "776E7CEE-4FCE-4780-A401-691B2C16EF68",
    "A6E3ECD8-FC98-42E0-B5AD-AC9ECA775FBE",
    "DB36394D-9CED-4841-BA1D-84B029EA25BB",
    "B8365B0F-C979-491B-86E3-EBAE195F1755",
    "8CC94E41-97B4-4CC4-9B3B-521BEC8FBE5C",
    "C5BAD2E8-BB79-4E9E-8A0D-757C60D31053",
    "DFC98DCA-E7AB-47EB-8864-FDC656ED1BBF",
    "5B2CCB95-1760-430C-97B9-34BEBB5BD70B",
    "46526F47-0B4B-41FF-A959-AC358550958C",
    "330AF1F2-FD8F-40E4-B79C-2B0C476E6EAF",
    "939B3E66-90BD-4C9E-9FE5-150D338FB4E8",
    "9EAFA034-BAB5-455F-A122-C2EB399E8FCE",
    "0AEBD96A-0D13-42E0-9D9B-3D4BFAB8B7DB",
    "01EF2814-5C39-4B0E-84B9-7B8E2CC06AA3",
    "D1E83259-F3FC-4F20-82C3-C528D45560C3",
    "ED96B2DC-49DD-470D-BFE6-1F112AF20308",
    "90F4EAD7-DC19-4601-ADB1-D1CEE0C99EF8",
    "E9CD3885-6BAE-44AF-8A2E-D2AC35470D03",
    "15AFBF9D-37E7-4B41-8698-B0E518A0F6DC",
    "2AA261DF-FF42-40DE-A14F-1177D50EBD08",
    "1171F09A-B15F-4C2C-A315-1A7A125CA54F",
    "D1C41A00-1654-467C-8793-6B4299699982",
    "2523BB16-06C1-4DEC-BD23-CC0613AB0BDF",
    "EFAF2AEE-778B-4CCF-A640-EBD8C662D59B",
    "871E76A4-AD36-4AAF-B894-13CAF677C531",
    "E5E86144-6C47-4545-8F52-A5D468C1DA85",
    "DEBFF23F-9327-44FB-A219-0428BEBD5BA7",
    "7664BE48-77C3-48E5-BEE7-7EB383BA163C",
    "CCBCAB2C-F590-4386-BC88-BFBEE2C2F7F4",
    "1F1097A5-5A0B-4795-9FBE-B206DB49FA1D",
    "784ED593-AE41-4087-B276-8C42AA1B9C36",
    "0054136F-C120-452A-93D8-9259272B812F",
    "033C7B1F-5B25-459A-8CC7-4824B9C219F7",
    "CFD76F6A-B79A-475D-BCD7-7EB10AC33956",
    "6ADE877A-70EB-43A1-A4D1-3E4BB50EFA54",
    "E2FB408E-3F1C-4F55-89DE-A25CDF6D4C39",
    "B2183583-3631-471B-AE16-57C389570AA3",
    "282F1EE6-A144-4106-AFFB-2BDB5B59FD0D",
    "135CFEB8-D730-40DE-AA77-7668663F72C4",
    "506B78D5-F8AD-489A-8BF7-AD41268D0FF2",
    "76EFD58C-2211-40CE-A4BA-891FE464B629",
    "DF99F619-B83A-4084-A29C-F15A82DE2B15",
    "91499922-4C63-41CF-884A-686713CE2738",
    "410B4A76-885F-4715-83AF-E23513740668",
    "2A8E43A1-0310-4167-8096-6A6E2F1722CE",
    "AC310276-2B5D-4C25-A6AC-7D59ED5CB5D3",
    "97181DA3-0809-43D6-9559-3FDBC5629F62",
    "37CF71A8-CFCC-41D9-ADE7-704585AFA68B",
    "A5F5D34E-AF48-47F6-A9A8-B2BDAC1D7FA2",
    "A309A9D3-F806-4E30-909A-2D301780A8EB",
    "C9D5B8D6-68B4-4C31-9CB7-4CA5309D4C83",
    "B88B6795-0FF5-4FCB-82FA-07E09D904414",
    "5DA2E6C5-2C4D-444E-B3E8-CCDEF7AB41AB",
    "8E0684E7-903A-41D9-8548-8AA1971E2C27",
    "21FFC697-E29F-4C65-878E-2AC90BAF5B9E",
};

// Condition answers of the capability set, in the order they are added.
struct ConditionalCapability {
    const char* uuid;
    const char* answer;  // nullptr: always
};
constexpr ConditionalCapability kConditionalCapabilities[] = {
    {"E17D2903-B868-4E6C-8E76-6D4939BEED44", KQDeviceAnswerSupportsWorkoutAutoDetect},
    {"BFF435BD-ACFF-4AD8-9CC4-4DEA6D51BB3A", KQDeviceAnswerSupportsFallDetection},
    {"CB81F0AE-3F2F-4D57-8C90-F0D1A4ADD373", "DeviceSupportsNavigation"},
    {"61415300-E200-4EDE-9853-BF83E3DE3A8A", "DeviceSupportsSwimmingWorkouts"},
    {"B81E9BEF-B19B-4468-8887-44BE181472C0", KQDeviceAnswerSupportsWalletExpress},
    {"66DE554B-3959-40C7-88B1-81E8481E3B84", KQDeviceAnswerSupportsUltraWideband},
    {"D1DBCF21-D875-4EA8-B63E-8182578C0B0C", KQDeviceAnswerSupportsSatelliteMessaging},
    {"7EB344BD-17CE-41D0-A2C5-86AE2346CF3B", KQDeviceAnswerSupportsCrashDetection},
    {"FC61CF95-E168-468C-ABD5-9311FF689760", KQDeviceAnswerSupportsAlwaysOnDisplay},
    {"119C9267-C24D-4FC3-8FE9-2D394943F2E6", nullptr},
    {"79C6122C-6767-4098-9B1E-30DE4D6D0180", nullptr},
    {"4CAAF5A2-6DD3-43EE-B2D8-C3D8C4997856", KQDeviceAnswerHasSecureElement},
};

KQValue uuidValue(const char* text) {
    auto uuid = KQUUID::initWithUUIDString(text);
    KQ_ASSERT(uuid.has_value());
    return *uuid;
}

// Process-wide state of the class, built once (and again after a test reset).
struct MonitorClassState {
    std::map<std::string, VXLocalPropertyMonitor::Getter> getters;
    KQTimebase timebase;

    std::mutex lock;  // short sections only: the maps below and the history fields
    std::map<std::string, std::string> answerKeys;
    std::weak_ptr<VXRegistryServer> historySource;
    bool historyFetched = false;
    std::shared_ptr<const VXDeviceCollectionHistory> history;

    KQQueueRef chipIDQueue;
    KQValue chipIDNumber;
};

std::shared_ptr<MonitorClassState> classState();

KQValue screenSize() {
    KQValue width = KQDeviceAnswers::copyAnswer("main-screen-width");
    KQValue height = KQDeviceAnswers::copyAnswer("main-screen-height");
    if (width.isNil() || height.isNil()) return {};
    return vxValueWithGRSize(double(width.integerValue()), double(height.integerValue()));
}

KQValue totalStorage() {
    KQValue usage = VXLocalPropertyMonitor::_getFerrowDictionary("DiskUsage");
    KQValue total = usage.dictionaryValue().get(KQDeviceAnswerDiskUsageTotalDataCapacity);
    return total.isNil() ? KQValue(0) : total;
}

std::shared_ptr<VXRegistryServer> historyServer() {
    auto state = classState();
    std::lock_guard guard(state->lock);
    return state->historySource.lock();
}

KQValue pairedDeviceCount() {
    if (!VXLocalPropertyMonitor::deviceCollectionHistory()) return {};
    auto server = historyServer();
    if (!server) return {};
    int64_t count = 0;
    server->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection, const auto&) {
        if (!collection) return;
        for (const auto& [pairingID, device] : *collection)
            if (device->valueForProperty(VXDevicePropertyIsPaired).boolValue() ||
                device->valueForProperty(VXDevicePropertyIsActive).boolValue())
                ++count;
    });
    return count;
}

KQValue preferredLanguages() {
    KQArray languages;
    for (const auto& language : KQLocale::preferredLanguages()) languages.add(language);
    return languages;
}

std::map<std::string, VXLocalPropertyMonitor::Getter> makeGetters() {
    using M = VXLocalPropertyMonitor;
    auto string = [](const char* answer) { return [answer] { return M::_getFerrowString(answer); }; };
    auto number = [](const char* answer) { return [answer] { return M::_getFerrowNumber(answer); }; };
    auto named = [](const char* answer, const char* property) {
        return [answer, property] { return M::_getFerrowStringValueWithName(answer, property); };
    };
    std::map<std::string, M::Getter> g;
    g[VXDevicePropertyName] = named("UserAssignedDeviceName", VXDevicePropertyName);
    g[VXDevicePropertyBluetoothMACAddress] = string("BluetoothAddress");
    g[VXDevicePropertyWIFIMACAddress] = string("WifiAddress");
    g[VXDevicePropertyTotalStorage] = totalStorage;
    g[VXDevicePropertySerialNumber] = string("SerialNumber");
    g[VXDevicePropertyProductType] = string("ProductType");
    g[VXDevicePropertyHomeButtonType] = number(KQDeviceAnswerHomeButtonType);
    g[VXDevicePropertyLocalizedModel] = string("DeviceName");
    g[VXDevicePropertyRegionCode] = string("RegionCode");
    g[VXDevicePropertyRegionInfo] = string("RegionInfo");
    g[VXDevicePropertyModelNumber] = string("ModelNumber");
    g[VXDevicePropertyHWModelString] = string("HWModelStr");
    g[VXDevicePropertyDUID] = string("UniqueDeviceID");
    g[VXDevicePropertyMainScreenWidth] = number("main-screen-width");
    g[VXDevicePropertyMainScreenHeight] = number("main-screen-height");
    g[VXDevicePropertyScreenSize] = screenSize;
    g[VXDevicePropertyClass] = string("DeviceClass");
    g[VXDevicePropertyScreenScale] = number("main-screen-scale");
    g[VXDevicePropertyBuildType] = number("ReleaseType");
    g[VXDevicePropertyEnclosureMaterial] = number(KQDeviceAnswerEnclosureMaterial);
    g[VXDevicePropertyAdvertisingIdentifierSeed] = [] { return VXMagicSwitchHelper::companionSeed(); };
    g[VXDevicePropertyPairedDeviceCount] = pairedDeviceCount;
    g[VXDevicePropertyMossleafDevice] = number("moss-leaf");
    g[VXDevicePropertySigningFuse] = number("SigningFuse");
    g[VXDevicePropertyDeviceNameString] = string("device-name");
    g[VXDevicePropertyCurrentUserLocale] = [] { return KQValue(KQLocale::currentLocale()->localeIdentifier()); };
    g[VXDevicePropertyPreferredLanguages] = preferredLanguages;
    g[VXDevicePropertyMarketingVersion] = [] {
        return KQSystemVersion::copySystemVersionDictionary().get(KQSystemVersionMarketingVersionKey);
    };
    g[VXDevicePropertyIMEI] = named("InternationalMobileEquipmentIdentity", VXDevicePropertyIMEI);
    g[VXDevicePropertyMEID] = named("MobileEquipmentIdentifier", VXDevicePropertyMEID);
    g[VXDevicePropertyIMEI2] = named(KQDeviceAnswerIMEI2, VXDevicePropertyIMEI2);
    g[VXDevicePropertyCapabilities] = [] { return KQValue(M::capabilities()); };
    g[VXDevicePropertyIsInternalInstall] = [] { return KQValue(VXIsInternalInstall()); };
    g[VXDevicePropertyRegulatoryModelNumber] = string("RegulatoryModelNumber");
    g[VXDevicePropertyHasSEP] = number("HasSEP");
    g[VXDevicePropertyHasSecureElement] = number(KQDeviceAnswerHasSecureElement);
    g[VXDevicePropertyMarketingProductName] = string(KQDeviceAnswerMarketingProductName);
    g[VXDevicePropertyCPUType] = number("CPUType");
    g[VXDevicePropertyCPUSubType] = number("CPUSubType");
    g[VXDevicePropertyMainScreenClass] = number(KQDeviceAnswerMainScreenClass);
    g[VXDevicePropertyChipID] = number("ChipID");
    return g;
}

std::shared_ptr<MonitorClassState> classState() {
    return KQShared<MonitorClassState>::get([] {
        auto state = std::make_shared<MonitorClassState>();
        state->getters = makeGetters();
        state->timebase = KQClock::timebase();
        return state;
    });
}

// Seconds the block took on the monotonic clock.
double blockTimer(const std::function<void()>& block) {
    const KQTimebase timebase = classState()->timebase;
    const uint64_t start = KQClock::machTicks();
    block();
    const uint64_t ticks = KQClock::machTicks() - start;
    if (timebase.denom == 0) return 0;
    return double(ticks) * timebase.numer / timebase.denom / 1e9;
}

// Runs the getter; an exception is logged and reads as absent.
KQValue runGetter(const std::string& key, const VXLocalPropertyMonitor::Getter& getter) {
    try {
        return getter();
    } catch (...) {
        KQLogError(vx_daemon_log(), "Getter %@ threw %@. This is *SUPER-BAD*", key, VXExceptionDescription(std::current_exception()));
        return {};
    }
}

VXLocalPropertyMonitor::Getter getterFor(const std::string& key) {
    auto state = classState();
    auto it = state->getters.find(key);
    return it == state->getters.end() ? VXLocalPropertyMonitor::Getter() : it->second;
}

KQValue orNull(const KQValue& value) { return value.isNil() ? KQValue::null() : value; }

std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }

}  // namespace
}  // namespace kq::detail

using namespace kq::detail;

void VXLocalPropertyMonitorTesting::replaceGetter(const std::string& propertyKey, VXLocalPropertyMonitor::Getter getter) {
    classState()->getters[propertyKey] = std::move(getter);
}

// ---- readers

KQValue VXLocalPropertyMonitor::_getFerrowNumber(const std::string& answerKey) {
    return KQDeviceAnswers::copyAnswer(answerKey);
}

KQValue VXLocalPropertyMonitor::_getFerrowString(const std::string& answerKey) {
    KQValue answer = KQDeviceAnswers::copyAnswer(answerKey);
    return answer.isNil() ? KQValue(kUnknown) : answer;
}

KQValue VXLocalPropertyMonitor::_getFerrowStringValueWithName(const std::string& answerKey, const std::string& propertyKey) {
    if (!propertyKey.empty()) {
        auto state = classState();
        std::lock_guard guard(state->lock);
        state->answerKeys[answerKey] = propertyKey;
    }
    return _getFerrowString(answerKey);
}

KQValue VXLocalPropertyMonitor::_getFerrowData(const std::string& answerKey) {
    KQValue answer = KQDeviceAnswers::copyAnswer(answerKey);
    return answer.isNil() ? KQValue(KQData()) : answer;
}

KQValue VXLocalPropertyMonitor::_getFerrowDictionary(const std::string& answerKey) {
    KQValue answer = KQDeviceAnswers::copyAnswer(answerKey);
    return answer.isNil() ? KQValue(KQDictionary{{"value", kUnknown}}) : answer;
}

KQSet VXLocalPropertyMonitor::capabilities() {
    KQSet set;
    for (const char* uuid : kFixedCapabilities) set.add(uuidValue(uuid));
    bool telephony = KQDeviceAnswers::boolAnswer("telephony") ||
                     (VXIsInternalInstall() &&
                      KQPreferences::sharedInstance()->boolForKey(kRegistryDomain, "FakeTelephonyCapability"));
    if (telephony) set.add(uuidValue(kTelephonyCapability));
    for (const auto& conditional : kConditionalCapabilities)
        if (!conditional.answer || KQDeviceAnswers::boolAnswer(conditional.answer)) set.add(uuidValue(conditional.uuid));
    KQLogDefault(vx_daemon_log(), "VXLocalPropertyMonitor Capabilities: This device has telephony: %@",
                 telephony ? "YES" : "NO");
    return set;
}

std::vector<std::string> VXLocalPropertyMonitor::propertyKeys() {
    std::vector<std::string> keys;
    for (const auto& [key, getter] : classState()->getters) keys.push_back(key);
    return keys;
}

KQDictionary VXLocalPropertyMonitor::answerKeyMap() {
    auto state = classState();
    std::lock_guard guard(state->lock);
    KQDictionary map;
    for (const auto& [answer, property] : state->answerKeys) map.set(answer, property);
    return map;
}

// ---- history source and chip ID

void VXLocalPropertyMonitor::setHistorySource(std::weak_ptr<VXRegistryServer> server) {
    auto state = classState();
    std::lock_guard guard(state->lock);
    state->historySource = std::move(server);
}

std::shared_ptr<const VXDeviceCollectionHistory> VXLocalPropertyMonitor::deviceCollectionHistory() {
    auto state = classState();
    std::shared_ptr<VXRegistryServer> server;
    {
        std::lock_guard guard(state->lock);
        if (!state->historyFetched) {
            state->historyFetched = true;
            server = state->historySource.lock();
        }
    }
    if (server) {
        std::shared_ptr<const VXDeviceCollectionHistory> history;
        server->grabHistoryWithReadBlock([&](const auto& h, const auto&) { history = h; });
        std::lock_guard guard(state->lock);
        state->history = history;
    }
    std::shared_ptr<const VXDeviceCollectionHistory> history;
    {
        std::lock_guard guard(state->lock);
        history = state->history;
    }
    if (!history) KQLogError(vx_daemon_log(), "History is unexpectedly nil!!");
    return history;
}

KQValue VXLocalPropertyMonitor::remoteDeviceChipIDNumber() {
    auto state = classState();
    KQQueueRef queue;
    {
        std::lock_guard guard(state->lock);
        queue = state->chipIDQueue;
    }
    if (!queue) return {};
    KQValue number;
    queue->sync([&] { number = state->chipIDNumber; });
    return number;
}

void VXLocalPropertyMonitor::setRemoteDeviceChipIDNumber(const KQValue& number) {
    auto state = classState();
    KQQueueRef queue;
    {
        std::lock_guard guard(state->lock);
        if (!state->chipIDQueue)
            state->chipIDQueue = KQQueue::serial("com.orvane.veskaregistry.localproperties.remotedevicechipidnumber");
        queue = state->chipIDQueue;
    }
    bool changed = false;
    queue->sync([&] {
        if (state->chipIDNumber.isEqual(number)) return;
        state->chipIDNumber = number;
        changed = true;
    });
    if (!changed) return;
    std::weak_ptr<VXLocalPropertyMonitor> weakSelf = std::static_pointer_cast<VXLocalPropertyMonitor>(shared_from_this());
    daemonQueue()->dispatchAsync([weakSelf] {
        if (auto self = weakSelf.lock()) self->pollProperties();
    });
}

// ---- instances

VXLocalPropertyMonitor::VXLocalPropertyMonitor()
    : logAllPropertyReads_(KQPreferences::sharedInstance()->boolForKey(kDaemonDomain, "logAllPropertyReads")) {
    classState();
}

std::shared_ptr<VXLocalPropertyMonitor> VXLocalPropertyMonitor::init() {
    return std::shared_ptr<VXLocalPropertyMonitor>(new VXLocalPropertyMonitor());
}

VXLocalPropertyMonitor::~VXLocalPropertyMonitor() { unregisterFromNotifications(); }

std::shared_ptr<VXLocalPropertyMonitor> VXLocalPropertyMonitor::initWithCoder(KQCoder& coder) {
    auto monitor = init();
    KQClassSet classes;
    auto names = VXClassesForPropertiesWithArray(
        std::vector<std::string>{KQValueClasses::mutableDictionary()->name(), KQValueClasses::string()->name()});
    for (const auto& name : *names)
        if (const KQClass* cls = KQClass::named(name)) classes.insert(cls);
    KQValue cache = coder.decodeObjectOfClassesForKey(classes, kPropertyCacheKey);
    monitor->cache_ = cache.dictionaryValue();
    return monitor;
}

void VXLocalPropertyMonitor::encodeWithCoder(KQCoder& coder) const { coder.encodeObjectForKey(cache_, kPropertyCacheKey); }

std::string VXLocalPropertyMonitor::description() const {
    std::string text = "VXLocalPropertyMonitor cache: ";
    for (const auto& [key, value] : cache_) text += KQFormat("%@=\"%@\" ", key, value);
    return text;
}

void VXLocalPropertyMonitor::addPropertyObserver(const std::shared_ptr<VXLocalPropertyMonitorObserver>& observer) {
    observers_.push_back(observer);
}

void VXLocalPropertyMonitor::removePropertyObserver(const std::shared_ptr<VXLocalPropertyMonitorObserver>& observer) {
    std::vector<std::weak_ptr<VXLocalPropertyMonitorObserver>> kept;
    for (const auto& entry : observers_) {
        auto live = entry.lock();
        if (live && live != observer) kept.push_back(live);
    }
    observers_ = std::move(kept);
}

KQValue VXLocalPropertyMonitor::_readPropertyShouldUpdateCacheIsUpdated(const std::string& key, bool shouldUpdateCache,
                                                                        bool* isUpdated) {
    KQValue cached = cache_.get(key);
    auto getter = getterFor(key);
    if (!getter) return {};
    KQValue value;
    double seconds = blockTimer([&] { value = runGetter(key, getter); });
    if (logAllPropertyReads_ || key == VXDevicePropertyIMEI || key == VXDevicePropertyIMEI2 || key == VXDevicePropertyMEID)
        KQLogDefault(vx_daemon_log(), "Property %{private}@ reads as %{private}@ and took %1.2f seconds to query", key,
                     value, seconds);
    if (seconds > kSlowReadSeconds)
        KQLogDefault(vx_daemon_log(), "Property %{public}@ took %1.2f seconds to query! That seems like a long time.", key,
                     seconds);
    KQValue previous = cached.isNull() ? KQValue() : cached;
    if (shouldUpdateCache) cache_.set(key, orNull(value));
    if (isUpdated) {
        if (!value.isNil() ? !value.isEqual(previous) || previous.isNil() : !previous.isNil()) *isUpdated = true;
    }
    return value;
}

void VXLocalPropertyMonitor::_pollPropertiesAllOfThemDontSendChanges(bool all, bool dontSend) {
    KQDictionary result;
    for (const auto& key : propertyKeys()) {
        bool changed = false;
        KQValue value = _readPropertyShouldUpdateCacheIsUpdated(key, !dontSend, &changed);
        if (all || changed) result.set(key, orNull(value));
    }
    if (!result.empty() && !dontSend) _notifyObserversPropertiesDidChangeThisIsAllOfThem(result, all);
}

void VXLocalPropertyMonitor::_notifyObserversPropertiesDidChangeThisIsAllOfThem(const KQDictionary& properties, bool all) {
    auto self = std::static_pointer_cast<VXLocalPropertyMonitor>(shared_from_this());
    for (const auto& entry : observers_) {
        auto observer = entry.lock();
        if (!observer) continue;
        daemonQueue()->dispatchAsync([observer, self, properties, all] {
            observer->localMonitorPropertiesDidChangeThisIsAllOfThem(self, properties, all);
        });
    }
}

void VXLocalPropertyMonitor::pollProperties() { _pollPropertiesAllOfThemDontSendChanges(false, false); }

void VXLocalPropertyMonitor::refreshPropertyCache() {
    cache_.removeAll();
    _pollPropertiesAllOfThemDontSendChanges(true, false);
}

KQDictionary VXLocalPropertyMonitor::properties() {
    _pollPropertiesAllOfThemDontSendChanges(true, false);
    return cache_;
}

KQValue VXLocalPropertyMonitor::objectForKeyedSubscript(const std::string& key) {
    auto getter = getterFor(key);
    return getter ? runGetter(key, getter) : KQValue();
}

void VXLocalPropertyMonitor::_rereadAndNotify(const std::vector<std::string>& keys) {
    KQDictionary changes;
    for (const auto& key : keys) {
        bool changed = false;
        KQValue value = _readPropertyShouldUpdateCacheIsUpdated(key, true, &changed);
        if (changed) changes.set(key, orNull(value));
    }
    if (!changes.empty()) _notifyObserversPropertiesDidChangeThisIsAllOfThem(changes, false);
}

void VXLocalPropertyMonitor::registerForNotifications() {
    if (registered_) return;
    registered_ = true;
    _pollPropertiesAllOfThemDontSendChanges(true, true);
    std::weak_ptr<VXLocalPropertyMonitor> weakSelf = std::static_pointer_cast<VXLocalPropertyMonitor>(shared_from_this());

    KQDictionary answerKeys = answerKeyMap();
    if (!answerKeys.empty()) {
        std::vector<std::string> keys;
        for (const auto& [answer, property] : answerKeys) keys.push_back(answer.stringValue());
        answerToken_ = KQDeviceAnswers::addChangeObserver(keys, daemonQueue()->queue(), [weakSelf](const std::string& answer) {
            auto self = weakSelf.lock();
            if (!self) return;
            KQValue property = answerKeyMap().get(answer);
            if (property.isString()) self->_rereadAndNotify({property.stringValue()});
        });
    }

    KQLogDefault(vx_daemon_log(), "Registering for locale changes");
    localeToken_ = KQNotificationCenter::defaultCenter().addObserverForName(
        KQCurrentLocaleDidChangeNotification, nullptr, KQQueue::main(), [weakSelf](const KQNotification&) {
            daemonQueue()->dispatchAsync([weakSelf] {
                if (auto self = weakSelf.lock())
                    self->_rereadAndNotify({VXDevicePropertyCurrentUserLocale, VXDevicePropertyPreferredLanguages});
            });
        });

    KQQueue::serial("com.veskaregistry.cellular.plan.manager.temporary")->async([] { KQCellularPlanManager::sharedManager(); });
    planToken_ = KQNotificationCenter::defaultCenter().addObserverForName(
        KQCellularPlanInfoDidChangeNotification, nullptr, KQQueue::main(), [weakSelf](const KQNotification&) {
            daemonQueue()->dispatchAsync([weakSelf] {
                if (auto self = weakSelf.lock()) self->pollProperties();
            });
        });

    if (auto history = deviceCollectionHistory()) {
        deviceCollectionObserver_ = history->deviceCollection()->addObserver(
            nullptr, [weakSelf](const std::shared_ptr<const VXDeviceCollectionDiff>& diff, const auto&) {
                if (!weakSelf.lock() || !diff) return;
                auto reread = [weakSelf] {
                    daemonQueue()->dispatchAsync([weakSelf] {
                        if (auto self = weakSelf.lock()) self->_rereadAndNotify({VXDevicePropertyPairedDeviceCount});
                    });
                };
                for (const auto& [pairingID, change] : diff->diffs())
                    if (change && change->changeType() == VXDiffChangeType::Remove) reread();
                VXMutableDeviceCollection::parseDiff(*diff, VXDevicePropertyIsActive,
                                                     [&](const KQUUID&, VXDiffChangeType, const KQValue&) { reread(); });
            });
    }
}

void VXLocalPropertyMonitor::unregisterFromNotifications() {
    if (!registered_) return;
    registered_ = false;
    if (answerToken_ != 0) {
        KQDeviceAnswers::removeChangeObserver(answerToken_);
        answerToken_ = 0;
    }
    KQNotificationCenter::defaultCenter().removeObserver(localeToken_);
    localeToken_.reset();
    KQNotificationCenter::defaultCenter().removeObserver(planToken_);
    planToken_.reset();
    if (deviceCollectionObserver_ != 0) {
        std::shared_ptr<const VXDeviceCollectionHistory> history;
        {
            auto state = classState();
            std::lock_guard guard(state->lock);
            history = state->history;
        }
        if (history) history->deviceCollection()->removeObserver(deviceCollectionObserver_);
        deviceCollectionObserver_ = 0;
    }
}
