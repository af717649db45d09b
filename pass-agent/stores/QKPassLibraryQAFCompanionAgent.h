#pragma once

// The agent's category on the phone's pass library: passes read from their
// own bundles in "Cards", with the relevance texts of their locations and
// beacons localised.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQURL.h"
#include "platform/kits/passes/QKPass.h"

void qafSanitizePass(QKPassLibrary& library, const std::shared_ptr<QKPass>& pass);
// Nil when the library holds no pass of that ID.
std::shared_ptr<QKPass> qafPassWithUniqueID(QKPassLibrary& library, const std::string& uniqueID);
std::vector<std::shared_ptr<QKPass>> qafPassesOfType(QKPassLibrary& library, int64_t passType);

// "<pass home>/Cards/<uniqueID>.<QKRawPassExtension>"; nullopt for no unique
// ID, and (with an error line) for one that is not a valid path component.
std::optional<KQURL> QAWPassBundleURLInCards(const std::optional<std::string>& uniqueID);
