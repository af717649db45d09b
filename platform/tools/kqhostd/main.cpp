#include "platform/tools/kqhostd/KQLaunchHost.h"

int main() { return kq::host::runLaunchHost(); }
