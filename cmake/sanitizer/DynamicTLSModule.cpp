// A module with a small thread-local variable: loaded with dlopen, each thread
// that touches it gets a dynamic block of its own from malloc.
thread_local long kqThreadLocalValue;
extern "C" long kq_touch_thread_local(long v);
extern "C" long kq_touch_thread_local(long v) { return kqThreadLocalValue = v; }
