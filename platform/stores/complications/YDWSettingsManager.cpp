/*
 * Keeps an ordered list of complication definitions in memory and mirrors it to one property list
 * file. Changing a definition's active flag or moving it rewrites the whole file at once. The way
 * back runs through a notification: when it is posted, the shared manager reads the file again,
 * replaces its definitions and then tells its delegate on the main queue. Definitions refer to
 * their manager weakly, and a reload cuts that link for the ones it replaces.
 */
#include "platform/stores/complications/YDWSettingsManager.h"

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/complications/YDWSettingsManagerTesting.h"

#include <filesystem>
#include <set>

KQ_REGISTER_CLASS(YDWComplicationDefinition)
KQ_REGISTER_CLASS(YDWSettingsManager)

namespace {

// These keys are the file format, shared by reader and writer. Changing the identifier key would
// make stored entries unreadable, and they would be dropped on load.
constexpr char kDefinitionsKey[] = "Definitions";
constexpr char kIdentifierKey[] = "ComplicationIdentifier";
constexpr char kNameKey[] = "Name";
constexpr char kActiveKey[] = "Active";
constexpr char kAppKey[] = "AppBundleIdentifier";
constexpr char kHandmoteKey[] = "HandmoteIdentifier";

KQ_LOG_HANDLE(settingsLog, "com.orvane.complicationsettings", "store")

std::optional<std::string> optionalString(const KQValue& value) {
    // A value of another type counts as absent, so a number stored under Name gives a definition
    // without a name and does not reject the entry.
    if (value.isString()) return value.stringValue();
    return std::nullopt;
}

// An absent value leaves its key out, so it reads back as absent; an empty string is written and
// stays distinct from it.
void setOptional(KQDictionary& dictionary, const char* key, const std::optional<std::string>& value) {
    if (value) dictionary.set(KQValue(key), KQValue(*value));
}

bool writeDefinitions(const KQArray& definitions) {
    std::string path = KQRoot::resolve(YDWComplicationSettingsPath);
    std::error_code ignored;
    // A failure here is ignored because the write below then fails too, and that is where it is
    // logged and returned.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    KQDictionary file;
    file.set(KQValue(kDefinitionsKey), KQValue(definitions));
    KQErrorRef error;
    if (KQPlist::write(KQValue(file), path, KQPlistFormat::Binary, std::nullopt, &error)) return true;
    KQLogError(settingsLog(), "Could not store complication settings: %{public}@", error ? error->description() : "");
    return false;
}

}  // namespace

// The new definition has no manager yet. Until _load attaches one, setActive changes it in memory
// only.
std::shared_ptr<YDWComplicationDefinition> YDWComplicationDefinition::initWithIdentifier(
    std::string complicationIdentifier, std::optional<std::string> name, bool active,
    std::optional<std::string> appBundleIdentifier, std::optional<std::string> handmoteIdentifier) {
    auto definition = std::shared_ptr<YDWComplicationDefinition>(new YDWComplicationDefinition());
    definition->complicationIdentifier_ = std::move(complicationIdentifier);
    definition->name_ = std::move(name);
    definition->active_ = active;
    definition->appBundleIdentifier_ = std::move(appBundleIdentifier);
    definition->handmoteIdentifier_ = std::move(handmoteIdentifier);
    return definition;
}

void YDWComplicationDefinition::setActive(bool active) {
    // Setting the current value again does not touch the file.
    if (active_ == active) return;
    // The flag must change before the save, since _save serialises this object along with the rest
    // of the list.
    active_ = active;
    if (auto manager = manager_.lock()) manager->_save();
}

KQValue YDWComplicationDefinition::dictionaryRepresentation() const {
    KQDictionary out;
    out.set(KQValue(kIdentifierKey), KQValue(complicationIdentifier_));
    out.set(KQValue(kActiveKey), KQValue(active_));
    setOptional(out, kNameKey, name_);
    setOptional(out, kAppKey, appBundleIdentifier_);
    setOptional(out, kHandmoteKey, handmoteIdentifier_);
    return KQValue(out);
}

// Gives null for anything but a dictionary with a non-empty identifier; the name, app and handmote
// may be missing.
std::shared_ptr<YDWComplicationDefinition> YDWComplicationDefinition::definitionWithDictionary(const KQValue& value) {
    if (!value.isDictionary()) return nullptr;
    const auto& d = value.dictionaryValue();
    auto identifier = optionalString(d.get(KQValue(kIdentifierKey)));
    if (!identifier || identifier->empty()) return nullptr;
    return initWithIdentifier(*identifier, optionalString(d.get(KQValue(kNameKey))),
                              d.get(KQValue(kActiveKey)).boolValue(), optionalString(d.get(KQValue(kAppKey))),
                              optionalString(d.get(KQValue(kHandmoteKey))));
}

std::shared_ptr<YDWSettingsManager> YDWSettingsManager::sharedSettingsManager() {
    return KQShared<YDWSettingsManager>::get([] {
        auto manager = std::shared_ptr<YDWSettingsManager>(new YDWSettingsManager());
        // Loading needs shared_from_this, which works only once a shared pointer owns the manager,
        // so it happens here and not in a constructor.
        manager->_load();
        // The observer holds a weak reference, so the registration does not keep the manager
        // alive.
        std::weak_ptr<YDWSettingsManager> weak = manager;
        KQKelpraCenter::sharedCenter().addObserver(manager.get(), YDWComplicationSettingsChangedNotification,
                                                   [weak](const std::string&) {
                                                       if (auto self = weak.lock()) self->reloadComplications();
                                                   });
        return manager;
    });
}

// The raw pointer was the key when the observer was added, so it has to be unregistered before the
// address can be reused.
YDWSettingsManager::~YDWSettingsManager() { KQKelpraCenter::sharedCenter().removeEveryObserver(this); }

void YDWSettingsManager::_load() {
    // Definitions still held by callers are detached first. Otherwise calling setActive on an old
    // one would save the new list without that change in it.
    for (const auto& definition : definitions_) definition->manager_.reset();
    definitions_.clear();
    std::string path = KQRoot::resolve(YDWComplicationSettingsPath);
    std::error_code ignored;
    // Stays false when the file is missing or unreadable, with the list empty in both cases. A
    // readable dictionary makes it true even if it yields no definitions, so an empty list and no
    // settings can be told apart.
    hasSettings_ = false;
    if (!std::filesystem::exists(path, ignored)) return;
    KQErrorRef error;
    KQValue file = KQPlist::read(path, &error);
    hasSettings_ = file.isDictionary();
    if (!hasSettings_) {
        KQLogError(settingsLog(), "Unreadable complication settings: %{public}@", error ? error->description() : "");
        return;
    }
    // Identifiers are unique: a repeated one keeps its first place.
    std::set<std::string> seen;
    for (const auto& entry : file.dictionaryValue().get(KQValue(kDefinitionsKey)).arrayValue()) {
        auto definition = YDWComplicationDefinition::definitionWithDictionary(entry);
        // The null test must come first, as the identifier is read from the definition. Stored as
        // A, B, A, the list becomes A, B.
        if (!definition || !seen.insert(definition->complicationIdentifier()).second) continue;
        definition->manager_ = std::static_pointer_cast<YDWSettingsManager>(shared_from_this());
        definitions_.push_back(definition);
    }
}

void YDWSettingsManager::_save() {
    KQArray out;
    for (const auto& definition : definitions_) out.add(definition->dictionaryRepresentation());
    // A failed write does not clear the flag: settings that existed before still count as
    // existing.
    hasSettings_ = writeDefinitions(out) || hasSettings_;
}

void YDWSettingsManager::enumerateComplicationDefinitionsUsingBlock(
    const std::function<void(const YDWComplicationDefinitionRef&, size_t, bool*)>& block) const {
    // Walks a copy, so the block may move definitions or cause a reload without upsetting the
    // loop. Setting stop ends it after the current call.
    auto snapshot = definitions_;
    bool stop = false;
    for (size_t i = 0; i < snapshot.size() && !stop; ++i) block(snapshot[i], i, &stop);
}

// The target is the index the definition has once the move is done. Moving 0 to 2 in A, B, C, D
// first leaves B, C, D and then gives B, C, A, D. The last valid target, count minus 1, equals the
// shortened list's size, so the insert appends.
bool YDWSettingsManager::moveComplicationDefinitionFromIndexToIndex(int64_t from, int64_t to) {
    auto count = int64_t(definitions_.size());
    if (from < 0 || from >= count || to < 0 || to >= count) {
        KQLogError(settingsLog(), "Ignoring a move of complication %lld to %lld in a list of %lld", from, to, count);
        return false;
    }
    auto definition = definitions_[size_t(from)];
    definitions_.erase(definitions_.begin() + from);
    definitions_.insert(definitions_.begin() + to, definition);
    _save();
    return true;
}

// The list is already new when this returns, but the delegate hears of it later on the main queue.
// If the manager is gone by then, nothing is called.
void YDWSettingsManager::reloadComplications() {
    _load();
    std::weak_ptr<YDWSettingsManager> weak = std::static_pointer_cast<YDWSettingsManager>(shared_from_this());
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->settingsManagerReloadedComplications(*self);
    });
}

void YDWSettingsManagerTesting::setDefinitions(const std::vector<Seed>& definitions) {
    KQArray out;
    for (const auto& seed : definitions)
        out.add(YDWComplicationDefinition::initWithIdentifier(seed.identifier, seed.name, seed.active,
                                                              seed.appBundleIdentifier, seed.handmoteIdentifier)
                    ->dictionaryRepresentation());
    writeDefinitions(out);
    // Posted after the write, so that an observer reading the file finds the new definitions.
    KQKelpraCenter::sharedCenter().postNotification(YDWComplicationSettingsChangedNotification);
}

void YDWSettingsManagerTesting::removeSettings() {
    std::error_code ignored;
    // A file that is already missing is no error here, and the notification goes out either way.
    std::filesystem::remove(KQRoot::resolve(YDWComplicationSettingsPath), ignored);
    KQKelpraCenter::sharedCenter().postNotification(YDWComplicationSettingsChangedNotification);
}

// Reads the file directly and not the manager's list, so it shows what was really stored. Repeated
// identifiers are kept: A stored twice gives two pairs, where _load keeps one.
std::vector<std::pair<std::string, bool>> YDWSettingsManagerTesting::storedDefinitions() {
    std::vector<std::pair<std::string, bool>> out;
    KQValue file = KQPlist::read(KQRoot::resolve(YDWComplicationSettingsPath));
    if (!file.isDictionary()) return out;
    for (const auto& entry : file.dictionaryValue().get(KQValue(kDefinitionsKey)).arrayValue())
        if (auto definition = YDWComplicationDefinition::definitionWithDictionary(entry))
            out.emplace_back(definition->complicationIdentifier(), definition->isActive());
    return out;
}
