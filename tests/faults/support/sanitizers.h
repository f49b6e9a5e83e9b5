// Which sanitizer the tree is built with: a few measurements mean nothing
// under one (it keeps freed memory, a thread and a file of its own).
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QRF_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QRF_THREAD_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QRF_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QRF_ADDRESS_SANITIZER 1
#endif
#endif

namespace qrfconv::testing {

#ifdef QRF_THREAD_SANITIZER
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

#ifdef QRF_ADDRESS_SANITIZER
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace qrfconv::testing
