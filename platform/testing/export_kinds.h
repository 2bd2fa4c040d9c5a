// The argument kinds of a routine as an export's wrapper copies them: one
// letter per parameter, in order: 'd' a double, 'r' the error record, 'w'
// any other word (an integer, an enum value, a pointer).  Tests compare it
// with the chapter's table of exports.
#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "foundation/host/zu_frame.h"

namespace qel::testing {

template <class T>
constexpr char argument_kind() {
  if constexpr (std::is_same_v<T, double>) return 'd';
  if constexpr (std::is_same_v<T, QelErrorRecord *>) return 'r';
  if constexpr (std::is_integral_v<T> || std::is_pointer_v<T>) return 'w';
  return '?';
}

template <auto Fn>
std::string kinds() {
  using Args = typename qel::host::Signature<Fn>::Args;
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return std::string{argument_kind<std::tuple_element_t<I, Args>>()...};
  }(std::make_index_sequence<std::tuple_size_v<Args>>{});
}

}  // namespace qel::testing
