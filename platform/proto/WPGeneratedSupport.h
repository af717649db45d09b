#pragma once

// What the classes written from wire schemas (platform/proto/wire_schema.py)
// share beside the WPCodable runtime.

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/proto/WPCodable.h"

// Raises KQRangeException "idx (i) is out of range (count)" past the end
// of a list (the …AtIndex accessors).
void wpCheckIndex(size_t index, size_t count);

// One record class of a schema's catalog: its name and a factory of an
// empty record (fuzz targets and schema checks go over them all).
struct WPRecordClass {
    const char* name;
    std::shared_ptr<WPCodable> (*makeEmpty)();
};
