#include <pthread.h>

// Declared by the browser build's C library but left out of it; threads have no names there.
extern "C" int pthread_setname_np(pthread_t, const char*) { return 0; }
