/*
 * Finds the PRIDs of an account in two places, one after the other. A process-wide map filled by
 * the test face is asked first, and an entry there settles the answer even if it is none. Without
 * an entry the seed file is read again for that lookup. One mutex guards the map and is released
 * before the file is touched.
 */
#include "platform/stores/media/SVAccountIdentity.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/media/SVAccountIdentityTesting.h"

namespace {

// The optional inside the map keeps two cases apart: an entry that says none, and no entry at all,
// which leads on to the seed file.
struct Identities {
    std::mutex mutex;
    std::map<std::string, std::optional<SVAccountPRIDs>> set;  // by account identifier
};

Identities& identities() {
    // Made once and never destroyed, so it stays usable while the process exits; the reset hook is
    // added once with it.
    static Identities* made = [] {
        auto* i = new Identities();
        kq::detail::addTestResetHook([] { SVAccountIdentityTesting::reset(); });
        return i;
    }();
    return *made;
}

// Read on every lookup: the root can change between runs of one process (tests).
std::optional<SVAccountPRIDs> seeded(const std::string& identifier) {
    const std::string path = KQRoot::resolve(SVAccountIdentitySeedPath);
    if (!std::filesystem::exists(path)) return std::nullopt;
    KQErrorRef error;
    KQValue seed = KQPlist::read(path, &error);
    if (!seed.isDictionary()) {
        KQLogError(KQLogDefaultHandle(), "Store account identities unreadable: %{public}@", path);
        return std::nullopt;
    }
    KQValue entry = seed.dictionaryValue().get(identifier);
    if (!entry.isDictionary()) return std::nullopt;
    const KQDictionary fields = entry.dictionaryValue();
    SVAccountPRIDs prids;
    KQValue prid = fields.get("PRID");
    // Zero, a negative number or another type leaves PRID at 0, which means none. The entry still
    // counts as found.
    if (prid.isNumber() && prid.integerValue() > 0) prids.PRID = static_cast<uint64_t>(prid.integerValue());
    KQValue alt = fields.get("altPRID");
    if (alt.isString()) prids.altPRID = alt.stringValue();
    return prids;
}

}  // namespace

std::optional<SVAccountPRIDs> SVPRIDsForAccount(const ATAccount& account) {
    {
        Identities& i = identities();
        std::lock_guard lock(i.mutex);
        auto it = i.set.find(account.identifier());
        if (it != i.set.end()) return it->second;
    }
    return seeded(account.identifier());
}

void SVAccountIdentityTesting::setPRIDsForAccount(const ATAccount& account, std::optional<SVAccountPRIDs> prids) {
    Identities& i = identities();
    std::lock_guard lock(i.mutex);
    i.set[account.identifier()] = std::move(prids);
}

void SVAccountIdentityTesting::reset() {
    Identities& i = identities();
    std::lock_guard lock(i.mutex);
    i.set.clear();
}
