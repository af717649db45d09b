#pragma once

// One-line renderings of collections for the connectivity daemon's logs and
// state dump: "[a, b]" for arrays and sets, "{k: v, …}" for dictionaries,
// nested collections the same way.

#include <map>
#include <set>
#include <string>

#include "platform/core/KQValue.h"

std::string JVCompactStringFromCollection(const KQValue& collection);
std::string JVCompactStringFromCollection(const std::set<std::string>& collection);
std::string JVCompactStringFromCollection(const std::map<std::string, std::string>& collection);
std::string JVCompactStringFromCollection(const std::map<std::string, long>& collection);
