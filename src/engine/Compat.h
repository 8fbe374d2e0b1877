// Compat: the few C++20 library pieces that the web build's C++ library (libc++ 13, emscripten)
// lacks, under names that mean the same on both toolchains.
//
//   engine::coroutine_handle, suspend_always, suspend_never, noop_coroutine
//                        <coroutine>, or its earlier <experimental/coroutine> form
//   engine::FromChars    std::from_chars for floating point, or fast_float's where that is missing
//                        (same result shape, same "C" locale grammar)
#pragma once

#include <charconv>
#include <system_error>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine
#else
#include <experimental/coroutine>
namespace engine {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <fast_float/fast_float.h>
#define ZODIRID_FLOAT_FROM_CHARS_FAST_FLOAT 1
#endif

namespace engine {

// std::from_chars(first, last, value) for float and double.
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    static_assert(std::is_floating_point_v<T>);
#ifdef ZODIRID_FLOAT_FROM_CHARS_FAST_FLOAT
    auto r = fast_float::from_chars(first, last, value);
    return {r.ptr, r.ec};
#else
    return std::from_chars(first, last, value);
#endif
}

}  // namespace engine
