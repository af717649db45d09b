// Threads that hold small dynamic thread-local blocks of a dlopen'ed module
// are alive when the process exits: the leak check at exit must scan them
// without crashing. One block in a few hundred starts 16 bytes into a page,
// so hundreds of threads meet the case on every run.
#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <module.so>\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto touch = reinterpret_cast<long (*)(long)>(dlsym(module, "kq_touch_thread_local"));
    if (!touch) return 1;
    constexpr int kThreads = 300;
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    for (int i = 0; i < kThreads; ++i)
        std::thread([&, i] {
            touch(i);
            {
                std::lock_guard<std::mutex> g(m);
                ++ready;
            }
            cv.notify_one();
            pause();  // alive, with its block, until the process ends
        }).detach();
    std::unique_lock<std::mutex> lk(m);
    cv.wait(lk, [&] { return ready == kThreads; });
    return 0;
}
