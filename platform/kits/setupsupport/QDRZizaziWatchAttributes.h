#pragma once

// More of the watch-attribute record that setup pages read: the edition,
// the material a housing colour stands for, and the names of the artwork
// made per material, size and attribute set.

#include <cstdint>
#include <string>

// The edition of the watch being set up (0 none); 3 has its own artwork.
int64_t QDRZizaziWatchEdition();
void QDRZizaziSetWatchEdition(int64_t edition);
// The case material a backup's housing colour stands for; 0 for a colour of none.
int64_t QDRZizaziMaterialForCLHSValue(int64_t housingColor);
// "<base>-<material>-<size>-<attributes>": names ours.
std::string QDRZizaziResourceName(const std::string& base, int64_t material, int64_t size, uint64_t attributes);
// The folder under the user's caches where downloaded setup artwork lives.
inline constexpr const char QDRZizaziAssetsCacheDirectoryName[] = "com.orvane.ZizaziSetupSupport.Assets";
