// Files made-up backups in the watch-backup daemon's storage under the state root, so a page that
// lists them (the backup usage bundle, say) has something to show. Test builds only.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "daemons/veskabackupd/JXBackupIndexManager.h"
#include "platform/core/KQCommandLine.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/fs/KQFileManager.h"

namespace {

const char kUsage[] =
    "usage: backup-seed <name>:<bytes>[,<name>:<bytes>…]\n"
    "  Files made-up watch backups in the backup daemon's storage under the state root ($KQ_ROOT).\n"
    "  Each backup is filed under a numbered identifier (…-000000000001 first), so what lists them\n"
    "  prints the same in every run; the daemon must not have read its index yet.\n"
    "  --help   prints this text";

}  // namespace

int main(int argc, char** argv) {
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(kUsage, true);
    if (argc != 2 || argv[1][0] == '-') return kq::usageStatus(kUsage, false);
    // All entries are parsed before the index is opened, so a malformed one ends the run with
    // nothing filed.
    std::vector<std::pair<std::string, uint64_t>> entries;
    for (const auto& entry : KQString::split(argv[1], ",")) {
        // The last colon separates the size, so a name may hold colons itself: "Work:2:500" is
        // "Work:2" with 500 bytes. A comma always ends the entry.
        const auto colon = entry.rfind(':');
        char* end = nullptr;
        const unsigned long long bytes = colon == std::string::npos ? 0 : std::strtoull(entry.c_str() + colon + 1, &end, 10);
        // `end` stays null without a colon and stops at the first character that is no digit, as
        // in "A:5x". For "A:" it already points at the terminator, so the empty size needs its own
        // check.
        if (colon == std::string::npos || colon == 0 || !end || *end != '\0' || colon + 1 == entry.size()) {
            std::fprintf(stderr, "backup-seed: each backup is <name>:<bytes>, not %s\n", entry.c_str());
            return kq::usageStatus(kUsage, false);
        }
        entries.emplace_back(entry.substr(0, colon), bytes);
    }
    auto index = JXBackupIndexManager::init();
    size_t number = 0;
    for (const auto& [name, bytes] : entries) {
        // Counted up before use, so the first is 1. Numbering restarts in each run, so a second
        // run uses the same identifiers again.
        const KQUUID id = *KQUUID::initWithUUIDString(KQFormat("00000000-0000-4000-8000-%012zu", ++number));
        auto backup = JXBackup::init();
        backup->uuid = id;
        backup->name = name;
        backup->sizeInBytes = bytes;
        backup->productType = "Wrist1,1";
        backup->topEnclosureMaterial = 1;
        backup->lastModificationDate = KQDate(0);
        KQFileManager::defaultManager()->createDirectoryAtPath(index->pathToBackupID(id), true, {});
        // This changes the index in memory; persistMetadataIndex() below writes all the entries
        // out together.
        index->metadataIndexReadFromDiskIfNeeded().set(KQValue(id), KQValue(backup));
    }
    if (KQErrorRef failed = index->persistMetadataIndex()) {
        std::fprintf(stderr, "backup-seed: could not file the backups: %s\n", failed->description().c_str());
        return 1;
    }
    return 0;
}
