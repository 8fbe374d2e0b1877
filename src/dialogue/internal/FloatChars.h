// FloatChars: std::from_chars for floating point, or fast_float's where the C++ library has none
// (libc++ before 14, the web build's). The dialogue runtime stands alone, so it keeps its own copy of
// the engine's compat shim (engine/Compat.h) for this one call.
#pragma once

#include <charconv>
#include <system_error>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <fast_float/fast_float.h>
#endif

namespace dialogue::internal {

inline std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    auto r = fast_float::from_chars(first, last, value);
    return {r.ptr, r.ec};
#else
    return std::from_chars(first, last, value);
#endif
}

}  // namespace dialogue::internal
