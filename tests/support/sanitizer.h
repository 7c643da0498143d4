// Whether this build runs under a sanitizer that reserves its shadow memory
// up front: such a process cannot live under an address-space cap.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TEST_SHADOW_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TEST_SHADOW_SANITIZER 1
#endif
#endif
#ifndef TEST_SHADOW_SANITIZER
#define TEST_SHADOW_SANITIZER 0
#endif
