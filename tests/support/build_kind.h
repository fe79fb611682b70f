// What kind of build the tests run in, for the tests that run millions of random cases: the
// sanitizers and unoptimised code slow every step down, so those builds run fewer.
#pragma once

// Built with AddressSanitizer or UndefinedBehaviorSanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
inline constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif
#else
inline constexpr bool Sanitized = false;
#endif

// Built with optimisation.
#ifdef __OPTIMIZE__
inline constexpr bool Optimised = true;
#else
inline constexpr bool Optimised = false;
#endif
