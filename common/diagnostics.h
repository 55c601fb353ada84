#pragma once
// Every diagnostic of common/diagnostics.def as a typed constant, so that a report names its
// diagnostic and fills each placeholder by name:
//   reporter.report(diag::TypeMismatch, {at}, arg::type1(from), arg::type2(to));
// An argument the entry does not list, or one it lists and the call leaves out, does not compile.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelv::diag {

enum class Kind : std::uint8_t { Error, Warning, Internal };

// A placeholder's name: its argument's identifier less a trailing '_' (which keeps a keyword out of the way).
constexpr std::string_view placeholderName(std::string_view identifier) {
  return !identifier.empty() && identifier.back() == '_' ? identifier.substr(0, identifier.size() - 1) : identifier;
}

template <typename Tag>
struct ArgValue {
  std::string value;
};

template <typename Tag>
struct ArgName {
  ArgValue<Tag> operator()(std::string value) const { return {std::move(value)}; }
};

template <typename... Tags>
struct ArgList {};

// One tag type per argument row; the entries' argument lists are read in this namespace.
namespace tag {
#define KELV_DIAGNOSTIC_ARGUMENT(name)                                      \
  struct name {                                                             \
    static constexpr std::string_view placeholder = placeholderName(#name); \
  };
#include "common/diagnostics.def"
}  // namespace tag

// The objects a report fills the placeholders with: arg::fqn(name).
namespace arg {
#define KELV_DIAGNOSTIC_ARGUMENT(name) inline constexpr ArgName<tag::name> name{};
#include "common/diagnostics.def"
}  // namespace arg

// A diagnostic: its kind and placeholders are its type, so two entries of one kind that fill the
// same placeholders are of one type and a rule may choose between them.
template <Kind K, typename Args>
struct Entry {
  static constexpr Kind kind = K;
  std::uint32_t code;
  const char* name;
};

using PlainError = Entry<Kind::Error, ArgList<>>;
using InternalError = Entry<Kind::Internal, ArgList<>>;

namespace tag::entry {
#define KELV_UNPAREN(...) __VA_ARGS__
#define KELV_DIAGNOSTIC(Name, code, kind, arguments, text) \
  using Name = Entry<Kind::kind, ArgList<KELV_UNPAREN arguments>>;
#include "common/diagnostics.def"
#undef KELV_UNPAREN
}  // namespace tag::entry

#define KELV_DIAGNOSTIC(Name, code, kind, arguments, text) inline constexpr tag::entry::Name Name{code, #Name};
#include "common/diagnostics.def"

namespace detail {
template <typename T, typename... Ts>
constexpr std::size_t occurrences() {
  return (std::size_t{0} + ... + std::size_t{std::is_same_v<T, Ts>});
}
template <typename Args, typename... Given>
struct Fills : std::false_type {};
template <typename... Expected, typename... Given>
struct Fills<ArgList<Expected...>, Given...>
    : std::bool_constant<sizeof...(Expected) == sizeof...(Given) &&
                         ((occurrences<Given, Expected...>() == 1 && occurrences<Given, Given...>() == 1) && ...)> {};
}  // namespace detail

// Whether the given arguments name each placeholder of the entry exactly once.
template <typename Args, typename... Given>
inline constexpr bool fills = detail::Fills<Args, Given...>::value;

}  // namespace kelv::diag

namespace kelv {
namespace arg = diag::arg;
}  // namespace kelv
