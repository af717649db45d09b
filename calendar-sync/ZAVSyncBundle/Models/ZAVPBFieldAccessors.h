#pragma once

// Accessors of the calendar messages: every field gets a getter named as the
// field, set/has, and scalars also setHas. `Cap` is the name as it follows
// "set" and "has" (uUID gives setUUID, hasUUID).

#include "platform/proto/WPFieldAccessors.h"

#define ZAV_PB_SCALAR(Type, name, Cap) WP_SCALAR_FIELD(Type, name, Cap)
#define ZAV_PB_OPTIONAL_VALUE(Type, name, Cap) WP_OPTIONAL_FIELD(Type, name, Cap)
#define ZAV_PB_STRING(name, Cap) WP_STRING_FIELD(name, Cap)
#define ZAV_PB_BYTES(name, Cap) WP_BYTES_FIELD(name, Cap)
#define ZAV_PB_MESSAGE(Type, name, Cap) WP_MESSAGE_FIELD(Type, name, Cap)
