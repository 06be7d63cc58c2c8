// Clang's thread-safety attributes, so that -Wthread-safety checks which lock guards which member.
// They expand to nothing under other compilers.
#pragma once

#if defined(__clang__)
#define FW_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define FW_THREAD_ATTRIBUTE(x)
#endif

#define FW_CAPABILITY(name) FW_THREAD_ATTRIBUTE(capability(name))
#define FW_SCOPED_CAPABILITY FW_THREAD_ATTRIBUTE(scoped_lockable)
#define FW_GUARDED_BY(lock) FW_THREAD_ATTRIBUTE(guarded_by(lock))
#define FW_PT_GUARDED_BY(lock) FW_THREAD_ATTRIBUTE(pt_guarded_by(lock))
#define FW_REQUIRES(...) FW_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define FW_EXCLUDES(...) FW_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define FW_ACQUIRE(...) FW_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define FW_RELEASE(...) FW_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define FW_NO_THREAD_SAFETY_ANALYSIS FW_THREAD_ATTRIBUTE(no_thread_safety_analysis)
