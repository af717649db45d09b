/*
 * Loads a dictionary from a property list, serves values from memory and writes the whole
 * dictionary back on save. The integer and double setters save at once, while setValueForKey
 * leaves the change in memory until something saves.
 */
#include "contacts-sync/JYWServerState.h"

#include "contacts-sync/PCFastArchive.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQOnce.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(JYWServerState)

namespace {
// Only absolute paths are resolved under the root; a relative or empty one is used as it stands.
std::string onDisk(const std::string& path) {
    return !path.empty() && path.front() == '/' ? KQRoot::resolve(path) : path;
}
}  // namespace

const std::string& JYWServerState::processUUID() {
    static KQOnce once;
    static std::string uuid;
    once.call([] { uuid = KQUUID::random().UUIDString(); });
    return uuid;
}

std::shared_ptr<JYWServerState> JYWServerState::initWithPath(std::optional<std::string> path) {
    auto state = std::shared_ptr<JYWServerState>(new JYWServerState());
    state->path_ = std::move(path);
    if (state->path_) {
        KQValue contents = KQPlist::read(onDisk(*state->path_));
        // An unreadable file or another root type leaves the store empty, which leads to a fresh
        // save below. A loaded file keeps its old stamps until the next save.
        if (contents.isDictionary()) state->data_ = contents.dictionaryValue();
    }
    // So the file exists after the first start.
    if (state->data_.empty()) state->save();
    return state;
}

void JYWServerState::save() {
    // Stamped even without a path, so the data is not empty after init.
    data_.set("processIdentifier", processUUID());
    data_.set("saveDate", KQDate::now());
    if (path_) JYWWriteToBinaryFile(data_, onDisk(*path_));
}

void JYWServerState::setValueForKey(KQValue value, const std::string& key) { data_.set(key, std::move(value)); }

void JYWServerState::setIntegerValueForKey(int64_t value, const std::string& key) {
    data_.set(key, value);
    save();
}

void JYWServerState::setDoubleValueForKey(double value, const std::string& key) {
    data_.set(key, value);
    save();
}

int64_t JYWServerState::getIntegerValueForKeyDefault(const std::string& key, int64_t defaultValue) const {
    KQValue value = data_.get(key);
    // The default replaces only a missing value; a stored 0 is returned as 0.
    return value.isNil() ? defaultValue : value.integerValue();
}

double JYWServerState::getDoubleValueForKeyDefault(const std::string& key, double defaultValue) const {
    KQValue value = data_.get(key);
    return value.isNil() ? defaultValue : value.doubleValue();
}
