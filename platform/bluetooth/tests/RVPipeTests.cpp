#include "platform/testing/KQTestEnvironment.h"
