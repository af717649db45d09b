/*
 * Declares the owner list that the string key check takes as input.
 */
#pragma once

#include <vector>

#include "platform/testing/strings/KQStringKeyCheck.h"

const std::vector<KQStringOwner>& StringTableOwners();
