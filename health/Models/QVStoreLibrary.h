#pragma once

// The health app binds the store library by name, each class on first use.
// A missing class is logged ("Unable to find class %s") once and turns what
// needs it off: no store lookups, records that read as empty.

bool QVStoreLibraryHasClass(const char* className);
