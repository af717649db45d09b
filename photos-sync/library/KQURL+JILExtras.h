#pragma once

// Asset URLs of the legacy photos form, "vaultrix://asset/asset.JPG?id=<UUID>&ext=JPG" (category JILExtras).

#include <optional>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

std::optional<KQUUID> KQURLJil_assetUUIDObj(const KQURL& url);
// The "id" parameter of a "vaultrix" URL; none for another scheme.
std::optional<std::string> KQURLJil_assetUUID(const KQURL& url);
std::string KQURLJil_launchAction(const KQURL& url);
// None without a query or with an empty one. Only "key=value" pieces count;
// keys and values are percent-decoded (a piece that does not decode is
// skipped); a later key replaces an earlier one.
std::optional<KQDictionary> KQURLJil_queryParams(const KQURL& url);
std::optional<KQURL> KQURLJil_assetURLForUUID(const std::string& uuid);
