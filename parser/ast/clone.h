#pragma once
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "parser/ast/node_creator.h"
#include "parser/ast/nodes.h"

namespace kelv::parser {

// The clone narrowed to the class of the field that will hold it; cannot fail, since a
// clone has its source's class.
template <typename T>
std::unique_ptr<T> cloneAs(const T& node) {
  if constexpr (std::is_base_of_v<Node, T>) {
    return std::unique_ptr<T>(static_cast<T*>(node.clone().release()));
  } else {
    return std::unique_ptr<T>(dynamic_cast<T*>(node.clone().release()));
  }
}

template <typename T>
std::unique_ptr<T> cloneAs(const std::unique_ptr<T>& node) {
  return node ? cloneAs<T>(*node) : nullptr;
}

template <typename T>
std::vector<std::unique_ptr<T>> cloneVector(const std::vector<std::unique_ptr<T>>& nodes) {
  std::vector<std::unique_ptr<T>> copies;
  copies.reserve(nodes.size());
  for (const auto& node : nodes) copies.push_back(cloneAs(node));
  return copies;
}

std::unique_ptr<GenericParameterList> cloneOptionalVector(const std::unique_ptr<GenericParameterList>& list);

namespace detail {

// Declared together so that each overload sees the others.
template <typename T>
T copyValue(const T& value);
template <typename T>
std::vector<T> copyValue(const std::vector<T>& values);
template <typename T>
std::unique_ptr<T> copyValue(const std::unique_ptr<T>& value);

template <typename T>
T copyValue(const T& value) {
  return value;
}

template <typename T>
std::vector<T> copyValue(const std::vector<T>& values) {
  std::vector<T> copies;
  copies.reserve(values.size());
  for (const auto& value : values) copies.push_back(copyValue(value));
  return copies;
}

template <typename T>
std::unique_ptr<T> copyValue(const std::unique_ptr<T>& value) {
  if constexpr (std::is_base_of_v<Node, T>) {
    return cloneAs(value);
  } else {
    return value ? std::make_unique<T>(copyValue(*value)) : nullptr;
  }
}

template <typename T, typename S>
void assignCopy(T& target, const S& source) {
  target = copyValue(source);
}

template <typename T, typename S>
void assignCopy(NotAChild<T>& target, NotAChild<S>& source) {
  target.ref = copyValue(source.ref);
}

template <typename T, std::size_t... I>
void copyFields(T& target, const T& source, std::index_sequence<I...>) {
  auto to = T::fields(target);
  auto from = T::fields(source);
  (assignCopy(std::get<I>(to), std::get<I>(from)), ...);
}

}  // namespace detail

// Deep copy: children cloned, symbols and scopes shared, annotations cloned, direct
// children linked to the copy, the copy itself unlinked.
template <typename T>
std::unique_ptr<Node> cloneNode(const T& source) {
  auto copy = std::make_unique<T>();
  copy->copyNodePartFrom(source);
  if constexpr (detail::HasFields<T>::value) {
    using Fields = decltype(T::fields(source));
    detail::copyFields(*copy, source, std::make_index_sequence<std::tuple_size_v<Fields>>{});
  }
  setParents(linkingCreator(), *copy);
  return copy;
}

}  // namespace kelv::parser
