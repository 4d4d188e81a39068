#pragma once

// An object handed from one thread to another through a lock inside Qt (a
// posted event) is safely handed over, but ThreadSanitizer cannot see that
// lock: Qt is not built with it. The sender marks the object released once
// it is complete and the receiver marks it acquired before reading it, so
// the sanitizer sees the hand-over Qt makes. Outside sanitized builds both
// do nothing.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESK_THREAD_SANITIZER 1
#endif
#endif

#ifdef VESK_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
inline void HandOverRelease(void* object) { __tsan_release(object); }
inline void HandOverAcquire(void* object) { __tsan_acquire(object); }
#else
inline void HandOverRelease(void*) { }
inline void HandOverAcquire(void*) { }
#endif
