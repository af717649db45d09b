/*
 * Keeps the keyboard traits of text fields in one process-wide table, keyed by field address and
 * guarded by a mutex. Entries hold their field weakly, so the table never keeps a field alive; a
 * stale entry is dropped when its address is looked up or at the next set.
 */
#include "platform/ui/UXTextInputTraits.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/ui/UXControls.h"

namespace {

struct Entry {
    std::weak_ptr<const KQObject> field;  // tells a live field from a new one at a reused address
    UXTextInputTraits traits;
};

struct Table {
    std::mutex mutex;
    std::map<const UXTextField*, Entry> entries;
};

Table& table() {
    static Table made;
    return made;
}

}  // namespace

UXTextInputTraits UXTextFieldInputTraits(const UXTextField& field) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(&field);
    if (it == t.entries.end()) return {};
    if (it->second.field.lock().get() != static_cast<const KQObject*>(&field)) {
        t.entries.erase(it);
        return {};
    }
    return it->second.traits;
}

void UXTextFieldSetInputTraits(UXTextField& field, const UXTextInputTraits& traits) {
    // Compared before the lock below is taken: the getter locks the same non-recursive mutex, so
    // calling it under that lock would deadlock.
    if (traits.keyboardAppearance != UXTextFieldInputTraits(field).keyboardAppearance)
        field._noteAppearanceKeySet(UXAppearanceKey::KeyboardAppearance);
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // Entries of fields that are gone go first.
    for (auto it = t.entries.begin(); it != t.entries.end();)
        it = it->second.field.expired() ? t.entries.erase(it) : std::next(it);
    t.entries[&field] = Entry{field.weak_from_this(), traits};
}
