#pragma once
// A text form of a syntax tree built from each node class's own field list, so that it
// sees every field the tree model has, whether or not the archive code knows about it.
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "parser/ast/nodes.h"

namespace kelv::parser::testing {

// Calls f with the node as its own class.
template <typename N, typename F>
void withConcreteClass(N& node, F&& f) {
  using Base = std::conditional_t<std::is_const_v<N>, const Node, Node>;
  switch (static_cast<Base&>(node).kind) {
#define KELV_CONCRETE_KIND(Name, number, Category)                                   \
  case number:                                                                       \
    f(static_cast<std::conditional_t<std::is_const_v<N>, const Name, Name>&>(node)); \
    break;
    KELV_NODE_KINDS(KELV_CONCRETE_KIND)
#undef KELV_CONCRETE_KIND
  }
}

// Calls f on each field of the node class's field list.
template <typename T, typename F>
void forEachField(T& node, F&& f) {
  using Class = std::remove_const_t<T>;
  if constexpr (detail::HasFields<Class>::value) {
    std::apply([&](auto&&... field) { (f(field), ...); }, Class::fields(node));
  }
}

// Walks every node field, whatever the visitors do.
template <typename F>
void forEachNode(Node* node, F&& f);

template <typename F>
struct FieldWalker {
  F& f;
  template <typename T>
  void operator()(T&) {}
  template <typename R>
  void operator()(NotAChild<R>& field) {
    (*this)(field.ref);
  }
  template <typename T>
  void operator()(std::unique_ptr<T>& field) {
    if constexpr (std::is_base_of_v<Node, T>) {
      if (field) forEachNode(field.get(), f);
    } else if (field) {
      (*this)(*field);
    }
  }
  template <typename T>
  void operator()(std::vector<T>& list) {
    for (auto& element : list) (*this)(element);
  }
};

template <typename F>
void forEachNode(Node* node, F&& f) {
  f(*node);
  FieldWalker<F> walker{f};
  withConcreteClass(*node, [&](auto& concrete) { forEachField(concrete, walker); });
}

// For every node in walk order, the walk position of its parent (-1 for none, -2 for a
// parent outside the trees): two loads of the same archive compare link for link.
inline std::vector<std::int64_t> parentLinks(std::vector<std::unique_ptr<Program>>& programs) {
  std::vector<Node*> order;
  std::unordered_map<const Node*, std::int64_t> position;
  for (auto& program : programs) {
    if (!program) continue;
    forEachNode(program.get(), [&](Node& n) {
      position.emplace(&n, static_cast<std::int64_t>(order.size()));
      order.push_back(&n);
    });
  }
  std::vector<std::int64_t> links;
  links.reserve(order.size());
  for (Node* node : order) {
    if (node->parent == nullptr) {
      links.push_back(-1);
      continue;
    }
    const auto at = position.find(node->parent);
    links.push_back(at == position.end() ? -2 : at->second);
  }
  return links;
}

class TreeDump {
 public:
  static std::string of(const std::vector<std::unique_ptr<Program>>& programs) {
    TreeDump dump;
    for (const auto& program : programs) {
      dump.node(program.get());
      dump.out_ += '\n';
    }
    return dump.out_;
  }

  static std::string of(const Node& node) {
    TreeDump dump;
    dump.node(&node);
    return dump.out_;
  }

 private:
  void node(const Node* n) {
    if (n == nullptr) {
      out_ += "_";
      return;
    }
    out_ += n->typeName();
    out_ += '(';
    withConcreteClass(
        *n, [this](const auto& concrete) { forEachField(concrete, [this](const auto& field) { value(field); }); });
    out_ += ')';
  }

  void separator() { out_ += ' '; }
  void value(const std::string& text) {
    separator();
    out_ += '"' + text + '"';
  }
  void value(bool flag) {
    separator();
    out_ += flag ? "T" : "F";
  }
  void value(std::uint32_t number) {
    separator();
    out_ += std::to_string(number);
  }
  void value(std::int64_t number) {
    separator();
    out_ += std::to_string(number);
  }
  void value(std::uint64_t number) {
    separator();
    out_ += std::to_string(number);
  }
  void value(const std::shared_ptr<std::string>& path) {
    separator();
    out_ += path ? "path:" + *path : "nopath";
  }
  // Symbols and symbol tables belong to linking, not to the tree's shape.
  void value(const std::shared_ptr<symbol_table::Symbol>&) {}
  void value(const std::shared_ptr<symbol_table::SymbolTable>&) {}
  void value(const FunctionDeclaration* linked) {
    separator();
    out_ += linked ? "link" : "nolink";
  }
  template <typename R>
  void value(const NotAChild<R>& field) {
    value(field.ref);
  }
  template <typename T>
  void value(const std::unique_ptr<T>& field) {
    if constexpr (std::is_base_of_v<Node, T>) {
      separator();
      node(field.get());
    } else if (field) {
      value(*field);
    } else {
      separator();
      out_ += "none";
    }
  }
  template <typename T>
  void value(const std::vector<T>& list) {
    separator();
    out_ += '[';
    for (const auto& element : list) value(element);
    out_ += " ]";
  }

  std::string out_;
};

}  // namespace kelv::parser::testing
