#pragma once

// The rule a real table applies to a batch of row and section changes:
// every surviving section's rows before, less those deleted, plus those
// inserted, must be its rows after, and likewise for the sections. A page
// asks it before it sends a batch that the data may have outrun.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXTableView.h"

// None when `updates` (a reload passes anything) turn `before` into `after`; else why not.
std::optional<std::string> UXTableViewBatchInconsistency(const std::vector<int64_t>& before, const std::vector<int64_t>& after,
                                                         const std::vector<UXTableViewUpdate>& updates);
