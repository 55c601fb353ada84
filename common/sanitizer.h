#pragma once
// KELV_ADDRESS_SANITIZER is 1 in builds with the address sanitizer: gcc says so with a macro,
// clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define KELV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELV_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KELV_ADDRESS_SANITIZER
#define KELV_ADDRESS_SANITIZER 0
#endif
