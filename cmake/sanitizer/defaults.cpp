// Linked into every sanitized executable: the runtime reads these before the
// environment's ASAN_OPTIONS, which can still change them.
//
// The runtime follows dynamic thread-local blocks (those of libraries loaded
// with dlopen) through __tls_get_addr and, for a block that starts 16 bytes
// into a page, reads the 16 bytes before it as an old C library's block
// header. This C library takes such blocks from malloc, so the "header" is
// heap bytes, and the leak check at exit scans a range made of them and
// crashes ("Tracer caught signal 11"). The blocks are heap chunks that the
// thread's own static TLS points to, so the leak check still sees what they
// hold when the runtime leaves them alone.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
