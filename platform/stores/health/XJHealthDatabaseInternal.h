#pragma once

// What the module's other parts (the authorization controllers) read and
// write of the database's authorization records; not for clients.

#include <cstdint>
#include <optional>
#include <string>

class XJObject;
class KQPredicate;

namespace xj::internal {
// The status of (app, type); none without a record.
std::optional<int64_t> authorizationStatus(const std::string& bundleIdentifier, const std::string& typeIdentifier);
void setAuthorizationStatus(const std::string& bundleIdentifier, const std::string& typeIdentifier, int64_t status);
// Records what the app asked for (the status stays, not determined for a new record).
void noteAuthorizationRequest(const std::string& bundleIdentifier, const std::string& typeIdentifier, bool sharing, bool reading);
// Whether a query with the predicate would match the object: as stored when it
// is (its correlation and workout too), else the object alone.
bool objectMatchesPredicate(const XJObject& object, const KQPredicate& predicate);
}  // namespace xj::internal

// Seeds the database from "fixtures/health.json" under the state root, once per database (headless runs).
void XJHealthStoreLoadFixtures();

#include "platform/stores/health/XJHealthStoreTesting.h"

namespace xj::internal {
// The scripted answer of a series sample's quantity query; none: unscripted.
std::optional<XJQuantitySeriesAnswer> quantitySeriesAnswer(const KQUUID& seriesSample);
}  // namespace xj::internal
