#pragma once
// File helpers the face daemon's stores share: decimal record files, atomic
// writes and removals that log their failures (domain 10), and the one
// process-wide queue on which store folders are made and removed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

class KQFileManager;

namespace qeld {

std::shared_ptr<KQFileManager> files();
// "com.orvane.qeld.collectionstorecreation", made on first use.
KQQueueRef creationQueue();

std::optional<std::string> readString(const std::string& path);
// Decimal text; 0 when missing or not a number. Numbers above INT64_MAX are
// taken as the unsigned values the stores write.
uint64_t readDecimal(const std::string& path);
// A record file that is missing records no change; read as 0 it would, in the
// upper half of the number space, come after an observer's number.
std::optional<uint64_t> readRecord(const std::string& path);
bool writeData(const std::string& path, const KQData& data);
bool writeText(const std::string& path, const std::string& text);
void removeLogged(const std::string& path);
void createDirectoryLogged(const std::string& path);
std::vector<std::string> listDirectory(const std::string& path);
std::string uuidText(const std::optional<KQUUID>& uuid);
// A name a store may use as one folder: not empty, ".", "..", no "/" or NUL,
// at most 255 bytes. Collection and complication client identifiers come
// from other processes and from the watch.
bool isValidFolderName(std::string_view name);
// root + "/PerDeviceStores/<UUID>/<collection>", or root + "/GlobalStores/<collection>".
std::string storeDirectory(const std::string& root, const std::string& collectionIdentifier,
                           const std::optional<KQUUID>& deviceUUID);
// The store version of "version.string": "%f" text, 0 when missing.
float readVersion(const std::string& path);
void writeVersion(const std::string& path, float version);
// A serial queue named after its owner: prefix + "." + the owner's address.
KQQueueRef serialQueueForObject(const char* prefix, const void* owner);

}  // namespace qeld
