#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/js/dollar_names.h"
#include "backend/js/name_set.h"
#include "common/pointer_map.h"
#include "common/pointer_set.h"
#include "frontend/lower/kit/short_name.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {
class StdlibSymbols;
class ModifiersResolver;
class MultiImplInterfaceInfo;
}  // namespace kelv::frontend

namespace kelv::backend::js {

// Decides the JavaScript identifier of every declaration. Answers are cached, so a
// declaration keeps one name for the whole run, and names follow the order of requests.
class JsNameGenerator {
 public:
  using KelvType = frontend::KelvType;

  JsNameGenerator(frontend::StdlibSymbols* stdlib, const frontend::ModifiersResolver* modifiers,
                  const frontend::MultiImplInterfaceInfo* multiImpl, NameSet& usedNames, NameSet& globalNames);

  // Each answer is kept (the caches never move a name), so references stay valid for the run:
  // a reference is written many times and a qualified name may be long.
  const std::string& nameOfDeclaration(const symbol_table::Symbol& symbol,
                                       const KelvType& type = KelvType::noneType());
  const std::string& functionName(parser::FunctionDeclaration& function, const KelvType& type = KelvType::noneType());
  const std::string& memberName(parser::FunctionDeclaration& function, const KelvType& type = KelvType::noneType());
  const std::string& constructorName(parser::ConstructorDeclaration& constructor);
  const std::string& constructorOwnName(parser::ConstructorDeclaration& constructor);
  const std::string& className(parser::ClassDeclaration& declaration);
  const std::string& moduleName(parser::ModuleDeclaration& module);
  const std::string& moduleOwnName(parser::ModuleDeclaration& module);
  const std::string& externalName(parser::ExternalDeclarator& declarator);
  const std::string& variableName(parser::VariableDeclarator& declarator);
  const std::string& variableOwnName(parser::VariableDeclarator& declarator);
  const std::string& parameterName(parser::FormalParameter& parameter);
  const std::string& nameForKind(std::uint32_t kind);
  const std::string& hasOwnPropertyName();
  std::string freshName();
  // Names the output keeps as written: fresh names never take one of them. Each distinct atom
  // is looked at once; texts longer than any fresh name so far wait in a list, as fresh names
  // are short and most kept names never meet one.
  void reserveKeptName(const common::Atom& name) {
    // Inline for the common case, an atom of the programs' table already met: one byte read.
    const common::AtomRecord& record = *name.record();
    if (record.table == markedTable_ && record.id < markedIds_.size()) {
      if (markedIds_[record.id]) return;
      markedIds_[record.id] = 1;
      keepText(record);
      return;
    }
    reserveOtherKeptName(record);
  }
  // Defers the reservation of kept names to the first fresh name: `collect` then calls
  // reserveKeptName for each. Most small programs never ask for a fresh name, and collecting
  // walks every tree.
  void reserveKeptNamesLater(std::function<void()> collect) { collectKeptNames_ = std::move(collect); }
  // Lets go of every name and mark kept: once the text is written nothing asks again, and the
  // text's own copy is made after, in their room.
  void release();

 private:
  struct TypedKey {
    const parser::Node* function;
    KelvType type;
    bool operator==(const TypedKey& other) const { return function == other.function && type == other.type; }
  };
  struct TypedKeyHash {
    std::size_t operator()(const TypedKey& key) const;
  };

  const std::string& uniqueName(const parser::Node& node, const std::string& base);
  std::string dollarSuffixName(const std::string& base, parser::Node& declaration);
  const std::string& classOwnName(parser::ClassDeclaration& declaration);
  bool multiImplKey(parser::FunctionDeclaration& function, const KelvType& type, TypedKey& key);
  const std::string* cachedMemberName(parser::FunctionDeclaration& function, const KelvType& type);
  // A name that outlives the generation, or `made` filled with one made for the function.
  const std::string& computeFunctionName(parser::FunctionDeclaration& function, const KelvType& type,
                                         std::string& made);
  const std::string* findInheritedName(parser::FunctionDeclaration& function, const KelvType& type);
  const std::string* searchAssignedName(parser::FunctionDeclaration& function, const KelvType& type, int depth);
  bool needsFreshVariableName(parser::VariableDeclarator& declarator);
  bool shadowsEnclosingDeclaration(parser::VariableDeclarator& declarator);
  bool hasModifier(parser::Node& declaration, std::uint32_t modifier) const;

  frontend::StdlibSymbols* stdlib_;
  const frontend::ModifiersResolver* modifiers_;
  const frontend::MultiImplInterfaceInfo* multiImpl_;
  NameSet& usedNames_;
  NameSet& globalNames_;
  // Names by declaration: a flat address map to the names, so that a name handed out by
  // reference stays where it is while others are added. A name made here (a fresh or joined
  // one) is kept in a deque; one that is a declaration's own text or another cache's entry,
  // which outlive the generation, is kept by its address alone: most names are one of those,
  // and a copy of each would cost an allocation for a long name. Like the standard maps'
  // emplace, adding keeps a name already stored.
  class NodeNames {
   public:
    const std::string* find(const parser::Node* node) const {
      const std::string* const* name = index_.find(node);
      return name ? *name : nullptr;
    }
    const std::string& emplace(const parser::Node* node, std::string name) {
      if (const std::string* known = find(node)) return *known;
      names_.push_back(std::move(name));
      index_.emplace(node, &names_.back());
      return names_.back();
    }
    // `name` must stay where it is until the cache is let go.
    const std::string& emplaceStable(const parser::Node* node, const std::string& name) {
      if (const std::string* known = find(node)) return *known;
      index_.emplace(node, &name);
      return name;
    }

   private:
    common::PointerMap<parser::Node, const std::string*> index_;
    std::deque<std::string> names_;
  };

  NodeNames uniqueNameCache_;
  NodeNames nameCache_;
  // Dotted names (a class's, module's, constructor's or static field's with its owners'), asked
  // at every reference: once their parts are named they cannot change, so they are kept whole.
  NodeNames qualifiedNameCache_;
  std::unordered_map<TypedKey, std::string, TypedKeyHash> typedNameCache_;
  std::unordered_map<TypedKey, std::string, TypedKeyHash> typedQualifiedNameCache_;
  NodeNames memberFunctionNameCache_;
  std::unordered_map<std::uint32_t, std::string> kindNames_;
  frontend::ShortNameCounter counter_;
  DollarNames dollarNames_;
  std::string hasOwnPropertyVariable_;
  bool isKeptName(const std::string& name);
  // An atom the inline test does not settle: the empty text (which no name can be), the first
  // atom met (whose table's atoms are then marked by their number), one of another table (kept
  // in an address set) or one numbered past the marks so far.
  void reserveOtherKeptName(const common::AtomRecord& record);
  // Enters the text of an atom met for the first time, unless no fresh name can spell it.
  void keepText(const common::AtomRecord& record);

  std::function<void()> collectKeptNames_;
  NameSet keptNames_;
  std::size_t keptLength_ = 3;  // the longest text keptNames_ holds all of
  std::vector<const common::AtomRecord*> longKeptNames_;
  const common::AtomTable* markedTable_ = nullptr;
  std::vector<std::uint8_t> markedIds_;
  common::PointerSet<common::AtomRecord> keptAtoms_;
};

// The text of a declaration's name identifier, empty when it has none.
const std::string& declarationText(const parser::Node& declaration);
// Compiler-made declarations: an empty text or one that begins with "<".
bool isInternalText(const std::string& text);
// The first ancestor, from the parent up, that is not a statement modifier.
parser::Node* ownerOf(const parser::Node& node);

}  // namespace kelv::backend::js
