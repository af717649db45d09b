#pragma once

// The launcher's directory calls: enable or disable, as one group, every job
// whose launch property list lies in a directory, or the one job of a single
// property list. `path` is a system path in UTF-8 ("/System/Share/X"). The
// result is 0 for success, else an errno value (ENOENT: no launch
// configuration lies there; EPERM: the caller may not; ECONNREFUSED: no
// launch host answered).
//
// Under the launch host the host flips the jobs (a disabled job's sockets are
// unbound and a running one is stopped). Under the deterministic scheduler
// the calls are recorded and answered from KQLauncherTesting's script.

int launcher_enable_directory(const char* path);
int launcher_disable_directory(const char* path);
