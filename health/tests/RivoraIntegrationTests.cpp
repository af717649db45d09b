#include "platform/testing/KQSessionProcessTest.h"
