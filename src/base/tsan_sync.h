// SPDX-License-Identifier: MIT
// libvips runs our callbacks on its own worker threads and hands work over through GLib locks,
// which ThreadSanitizer cannot see (they are futexes in an uninstrumented library). These calls
// mark that hand-over on the object passed, so the thread checker sees the real order instead
// of reporting the data a callback reads as a race. They compile to nothing in other builds.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TESSARIN_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSARIN_TSAN 1
#endif
#endif

#ifdef TESSARIN_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace tsan_sync {

// Everything this thread wrote before is visible to a thread that calls `received(p)` after.
inline void handed_over(const void* p) {
#ifdef TESSARIN_TSAN
    __tsan_release(const_cast<void*>(p));
#else
    (void)p;
#endif
}

inline void received(const void* p) {
#ifdef TESSARIN_TSAN
    __tsan_acquire(const_cast<void*>(p));
#else
    (void)p;
#endif
}

} // namespace tsan_sync
