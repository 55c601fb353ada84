// Expressions: parentheses come from operator precedence alone, never from the source.
#include "backend/js/code_gen_impl.h"
#include "backend/js/modifier_bits.h"
#include "common/internal_error.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/operators.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/precedence.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"
#include "utf8.h"

namespace kelv::backend::js {

namespace ga = frontend::global_annotation;
using parser::NodeKind;

namespace {

using parser::AssignmentExpression;
using parser::BinaryExpression;
using parser::UnaryExpression;

// A sign takes a space before it (a- -b, never a--b), a word one after it.
enum class UnarySpacing { Before, None, After };

// Names every operator, without a default: a new one makes the compiler warn here.
UnarySpacing unarySpacing(std::uint32_t op) {
  // The operator arrives as a plain number, so a value outside the enum matches no case and falls
  // through to the throw below.
  switch (static_cast<UnaryExpression::Op>(op)) {
    case UnaryExpression::Plus:
    case UnaryExpression::Minus:
      return UnarySpacing::Before;
    case UnaryExpression::BitNot:
    case UnaryExpression::Not:
      return UnarySpacing::None;
    case UnaryExpression::Delete:
    case UnaryExpression::Typeof:
    case UnaryExpression::Typeid:
      return UnarySpacing::After;
  }
  // A code no operator has: the type checker refuses it with the same error.
  common::throwInternalError(diag::UnknownUnaryOperator);
}

// Nodes that write nothing but their child (a transparent directive call writes its last
// argument): a literal's place is decided above them.
bool writesOnlyItsChild(const parser::Node& node) {
  switch (node.nodeKind()) {
    case NodeKind::CastExpression:
    case NodeKind::GroupExpression:
    case NodeKind::GenericInstantiation:
    case NodeKind::ExpressionModifier:
      return true;
    case NodeKind::CallExpression:
      // An ordinary call writes its callee and argument list, so it counts as a parent in its own
      // right; the flag alone makes a call transparent.
      return frontend::phase_flags::isDirectiveCall(node);
    default:
      return false;
  }
}

// Climbs to the nearest ancestor that writes text of its own and returns it, or null above the
// root. `child` ends up as the node directly below that ancestor, so callers can compare it with
// the ancestor's fields by pointer. For the 1 in (1 as T).x the result is the member access and
// `child` is the outermost wrapper, not the literal.
const parser::Node* writtenParent(const parser::Node& node, const parser::Node*& child) {
  child = &node;
  const parser::Node* parent = node.parent;
  while (parent && writesOnlyItsChild(*parent)) {
    child = parent;
    parent = parent->parent;
  }
  return parent;
}

// The object of a non-computed member access as written: through casts, parentheses and
// transparent directive calls.
bool isDotObject(const parser::Node& node, bool afterDot) {
  if (afterDot) return false;
  const parser::Node* child = nullptr;
  const parser::Node* parent = writtenParent(node, child);
  const auto* member = parser::nodeAs<parser::MemberExpression>(parent);
  if (!member) return false;
  // Compares with `child`, not with `node`: a wrapped literal is not itself the pointer stored in
  // `object`.
  return !member->computed && member->object.get() == child;
}

// Function and object literals decide by their parent: JavaScript would read them as a
// declaration or a block at the start of a statement.
bool literalNeedsParentheses(const parser::Node& node) {
  const parser::Node* child = nullptr;
  const parser::Node* parent = writtenParent(node, child);
  const auto* call = parser::nodeAs<parser::CallExpression>(parent);
  if (node.nodeKind() == NodeKind::FunctionExpression && call) {
    // A function passed as an argument sits inside the call's parentheses and needs none of its
    // own.
    if (call->callee.get() != child) return false;
    // For a function called on the spot, the place of the whole call decides. In var
    // a=function(){}() the declarator is found and no parentheses are written; as a statement the
    // result is (function(){})().
    parent = writtenParent(*parent, child);
  }
  if (!parent) return true;
  switch (parent->nodeKind()) {
    case NodeKind::VariableDeclarator:
    case NodeKind::Property:
    case NodeKind::UnaryExpression:
    case NodeKind::AssignmentExpression:
      return false;
    default:
      // The cautious answer for every other parent, even where JavaScript could do without: an
      // object literal passed to a call is still wrapped, as in f(({a:1})).
      return true;
  }
}

// Recognizes three spellings of the parent object: super itself, an identifier marked as its
// alias, and a non-computed access ending in .super, such as A.super. The call visitor uses the
// answer to bind a method directly even when it has overrides.
bool isSuperObject(const parser::Node* object) {
  if (!object) return false;
  if (object->nodeKind() == NodeKind::SuperExpression) return true;
  if (object->nodeKind() == NodeKind::Identifier) return frontend::annotation::isSuperAlias(*object);
  const auto* member = parser::nodeAs<parser::MemberExpression>(object);
  if (!member) return false;
  const auto* property = parser::nodeAs<parser::Identifier>(member->property);
  return !member->computed && property && property->name == "super";
}

// Conservative: anything that may call, assign or allocate counts.
class SideEffectFinder : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  // Only ever goes from false to true, so one finder serves one question; a node that sets it need
  // not visit its children.
  bool found = false;
  void visit(parser::CallExpression&) override { found = true; }
  void visit(parser::NewExpression&) override { found = true; }
  void visit(parser::AssignmentExpression&) override { found = true; }
  void visit(parser::UpdateExpression&) override { found = true; }
  void visit(parser::UnaryExpression& node) override {
    if (node.op == UnaryExpression::Delete) found = true;
    // Other unary operators have no effect themselves, but their operand may: !f() counts because
    // of the call.
    visitChildren(node);
  }
  void visit(parser::FunctionExpression&) override {}  // creating a closure changes nothing
};

bool hasSideEffects(parser::Node& node) {
  SideEffectFinder finder;
  // The node itself is visited too, not just its children, so a bare call or assignment is found.
  node.accept(finder);
  return finder.found;
}

// A target whose evaluation has no effect and always names the same place.
bool isStableTarget(const parser::Node* node) {
  // Nothing to evaluate means nothing to repeat, so a missing node counts as stable.
  if (!node) return true;
  switch (node->nodeKind()) {
    case NodeKind::Identifier:
    case NodeKind::ThisExpression:
    case NodeKind::SuperExpression:
    case NodeKind::StringLiteral:
    case NodeKind::NumericLiteral:
      return true;
    case NodeKind::GroupExpression:
      return isStableTarget(parser::nodeCast<parser::GroupExpression>(node)->expression.get());
    case NodeKind::MemberExpression: {
      const auto& member = parser::nodeCast<parser::MemberExpression>(*node);
      // The object must be stable, and so must a computed key; a dotted property is just a name
      // and is not examined. So a.b[0] and a[i] are stable, while f().x and a[i+1] are not.
      return isStableTarget(member.object.get()) && (!member.computed || isStableTarget(member.property.get()));
    }
    default:
      // Unlisted kinds, casts among them, count as unstable. That costs no correctness: the
      // assignment visitor then goes through temporaries, which works for a stable object too.
      return false;
  }
}

// A call along the chain of objects that a constructor expression starts with.
bool callsOnTheLeft(const parser::Node* node) {
  // Each step moves to the leftmost part of the expression; the breaks leave the switch, not the
  // loop. For f().g it goes from the member to its object and finds the call. A call inside a
  // computed key, as in a[f()], is not looked at because the brackets already enclose it.
  while (node) {
    switch (node->nodeKind()) {
      case NodeKind::CallExpression:
        return true;
      case NodeKind::MemberExpression:
        node = parser::nodeCast<parser::MemberExpression>(node)->object.get();
        break;
      case NodeKind::GroupExpression:
        node = parser::nodeCast<parser::GroupExpression>(node)->expression.get();
        break;
      case NodeKind::CastExpression:
        node = parser::nodeCast<parser::CastExpression>(node)->expression.get();
        break;
      case NodeKind::GenericInstantiation:
        node = parser::nodeCast<parser::GenericInstantiation>(node)->base.get();
        break;
      case NodeKind::ExpressionModifier:
        node = parser::nodeCast<parser::ExpressionModifier>(node)->modified.get();
        break;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

// ---- literals -------------------------------------------------------------------------------

void CodeGenImpl::visit(parser::BooleanLiteral& node) {
  MappingGuard guard(*this, &node);
  write(node.value ? "true" : "false");
}

void CodeGenImpl::visit(parser::NullLiteral& node) {
  MappingGuard guard(*this, &node);
  write("null");
}

void CodeGenImpl::visit(parser::UndefinedLiteral& node) {
  MappingGuard guard(*this, &node);
  // `void` is a unary operator of rank 17, so anything binding tighter needs parentheses: an
  // object at level 20 gives (void 0).x, while an operand of ! at level 17 without strict gives
  // !void 0.
  ParenGuard parens(*this, context_.level >= 18 || (context_.strict && context_.level >= 17));
  write("void 0");
}

void CodeGenImpl::visit(parser::NumericLiteral& node) {
  MappingGuard guard(*this, &node);
  // Changes the node itself, so a later visit sees 0 as well. The shorter form consists of digits
  // only and therefore takes part in the dot rule below.
  if (node.value == "0.0") node.value = "0";
  write(node.value.str());
  // Only a plain decimal integer would swallow the dot of a member access.
  const bool plainDigits = !node.value.empty() && node.value.str().find_first_not_of("0123456789") == std::string::npos;
  // This dot ends the number and the member access adds its own: 5 becomes 5..x. Texts such as
  // 1.5, 0x10 or 1e3 contain another character and need no extra dot.
  if (plainDigits && isDotObject(node, afterDot_)) write(".");
}

void CodeGenImpl::visit(parser::CharLiteral& node) {
  MappingGuard guard(*this, &node);
  std::uint32_t codePoint = 0;
  // A character becomes the number of its first code point: A is written as 65. Validation comes
  // first because peek_next throws on malformed UTF-8; empty or invalid text gives 0.
  if (!node.value.empty() && utf8::is_valid(node.value.begin(), node.value.end())) {
    codePoint = utf8::peek_next(node.value.begin(), node.value.end());
  }
  write(std::to_string(codePoint));
  // The number written is always a plain decimal integer, so the digit test of numeric literals is
  // not needed here.
  if (isDotObject(node, afterDot_)) write(".");
}

void CodeGenImpl::visit(parser::StringLiteral& node) {
  MappingGuard guard(*this, &node);
  // A statement of a lone string would be read as a directive ("use strict") at the start of a
  // body; the language has none.
  const parser::Node* child = nullptr;
  const parser::Node* parent = writtenParent(node, child);
  // The parent is looked up through wrappers because they leave no trace in the output: a cast or
  // grouped string would still end up alone in its statement.
  const bool statement = parent && parent->nodeKind() == NodeKind::ExpressionStatement;
  if (statement) write("(");
  write(node.raw);
  if (statement) write(")");
}

void CodeGenImpl::visit(parser::RegExpLiteral& node) {
  MappingGuard guard(*this, &node);
  write("/" + node.pattern + "/" + node.flags);
}

void CodeGenImpl::visit(parser::RawExpression& node) {
  // The code is copied as it stands and its operators are unknown, so it goes bare only where the
  // context demands nothing: level 0 and not strict.
  ParenGuard parens(*this, context_.level >= 1 || context_.strict);
  write(node.code);
}

void CodeGenImpl::visit(parser::ThisExpression& node) {
  MappingGuard guard(*this, &node);
  write("this");
}

void CodeGenImpl::visit(parser::SuperExpression& node) {
  MappingGuard guard(*this, &node);
  // The parent's object is the same object as `this`. Which implementation runs is settled in the
  // call visitor, which names the function and passes this as its receiver.
  write("this");
}

// ---- compound literals ------------------------------------------------------------------------

void CodeGenImpl::visit(parser::ArrayExpression& node) {
  MappingGuard guard(*this, &node);
  ParenGuard parens(*this, needsParentheses(21));
  write("[");
  for (std::size_t i = 0; i < node.elements.size(); ++i) {
    if (i > 0) write(",");
    writeChild(node.elements[i], 1, true);  // a comma expression as an element keeps its parentheses
  }
  write("]");
}

void CodeGenImpl::visit(parser::ObjectExpression& node) {
  MappingGuard guard(*this, &node);
  ParenGuard parens(*this, literalNeedsParentheses(node));
  write("{");
  // A flag rather than the index decides on the comma, since properties may be skipped: if the
  // first of three is dropped, the second must not start with a comma.
  bool first = true;
  for (auto& property : node.properties) {
    if (!property || !isWritten(*property)) continue;
    if (!first) write(",");
    first = false;
    visit(*property);
  }
  write("}");
}

// A type descriptor's member (keyed by a name kind) is written when the usage analysis kept it.
bool CodeGenImpl::isWritten(const parser::Property& property) const {
  // The order matters: a property without a key and one with an ordinary key, of name kind 0, are
  // written without asking the usage analysis.
  return !property.key || ga::getNameKind(*property.key) == 0 || deadCode_.isUsed(&property);
}

void CodeGenImpl::visit(parser::Property& node) {
  MappingGuard guard(*this, &node);
  writeChild(node.key, 4, false);
  write(":");
  // Level 4 is the rank of an assignment, so a:b=c stays bare, while a comma expression of rank 1
  // gets parentheses and cannot be taken for the next property.
  writeChild(node.value, 4, false);
}

void CodeGenImpl::visit(parser::FunctionExpression& node) {
  MappingGuard guard(*this, &node, node.symbol.get());
  // Opened before the keyword, so that a statement cannot start with the word function.
  ParenGuard parens(*this, literalNeedsParentheses(node));
  write("function");
  if (node.name) {
    write(" ");
    visit(*node.name);
  }
  writeParameters(node.params, true);
  writeBody(node.body.get());
}

// ---- transparent nodes --------------------------------------------------------------------------

void CodeGenImpl::visit(parser::CastExpression& node) { visitChildExpression(node.expression); }
void CodeGenImpl::visit(parser::GenericInstantiation& node) { visitChildExpression(node.base); }
// Parentheses from the source are dropped here; the inner expression adds its own if its rank
// requires them. So (a)*b becomes a*b, while (a+b)*c keeps its pair.
void CodeGenImpl::visit(parser::GroupExpression& node) { visitChildExpression(node.expression); }
void CodeGenImpl::visit(parser::ExpressionModifier& node) { visitChildExpression(node.modified); }

// ---- operators ----------------------------------------------------------------------------------

void CodeGenImpl::visit(parser::SequenceExpression& node) {
  MappingGuard guard(*this, &node);
  ParenGuard parens(*this, needsParentheses(1));
  for (std::size_t i = 0; i < node.expressions.size(); ++i) {
    if (i > 0) write(",");
    // Strict at the sequence's own rank, so a sequence nested inside another keeps its
    // parentheses.
    writeChild(node.expressions[i], 1, true);
  }
}

void CodeGenImpl::visit(parser::AssignmentExpression& node) {
  // An assignment to a removed variable keeps its value's effects: only the value stays.
  // Symbols are read through the annotations' pointers: a copy would write the symbol's
  // count, a cold line, for every node.
  if (const symbol_table::Symbol* symbol =
          node.left ? ga::getSymbol(*frontend::stripGroupExpressions(node.left.get())).get() : nullptr) {
    auto* declaration = parser::symbolNode(*symbol);
    // Only variable declarators can be dropped this way; an assignment to a property or to a live
    // variable goes on to the normal path.
    if (declaration && declaration->nodeKind() == NodeKind::VariableDeclarator && !isLive(declaration)) {
      // As a statement of its own, a value without effects leaves nothing to write.
      const bool statement = node.parent && node.parent->nodeKind() == NodeKind::ExpressionStatement;
      // Inside a larger expression the value is still wanted: with x removed, y=x=1 becomes y=1.
      // As a statement, x=1 writes nothing and x=f() leaves f().
      if (node.right && (!statement || hasSideEffects(*node.right))) visitChildExpression(node.right);
      return;
    }
  }
  MappingGuard guard(*this, &node);
  // Opened only after the branch above, because a value left on its own is no longer an assignment
  // and must decide about parentheses by its own rank.
  ParenGuard parens(*this, needsParentheses(4));
  if (node.op != AssignmentExpression::NullCoalescingAssign) {
    writeChild(node.left, 4, false);
    write(parser::assignmentOperatorText(node.op));
    // Not strict at the assignment's own rank, so a chain such as a=b=c needs no parentheses on
    // the right.
    writeChild(node.right, 4, false);
    return;
  }
  parser::Node* target = frontend::stripGroupExpressions(node.left.get());
  if (isStableTarget(node.left.get()) || !target || target->nodeKind() != NodeKind::MemberExpression) {
    // x=x!=null?x:(y), when evaluating the target again changes nothing.
    writeChild(node.left, 4, false);
    write("=");
    writeChild(node.left, 4, false);
    write("!=null?");
    writeChild(node.left, 4, false);
    write(":(");
    writeChild(node.right, 4, false);
    write(")");
    return;
  }
  // The target is evaluated once: its object (and key) go into temporaries first.
  auto& member = static_cast<parser::MemberExpression&>(*target);
  const std::string object = names_.freshName();
  hoistedTemporaries_.push_back(object);
  std::string key;
  write("(" + object + "=");
  writeChild(member.object, 4, false);
  write(",");
  if (member.computed) {
    key = names_.freshName();
    hoistedTemporaries_.push_back(key);
    write(key + "=");
    writeChild(member.property, 4, false);
    write(",");
  }
  // Called three times, for the test, the result and the assignment. It mentions only the
  // temporaries and the property name, so repeating it runs no code of the original object or key.
  const auto writePlace = [&] {
    if (member.computed) {
      write(object + "[" + key + "]");
      return;
    }
    write(object + ".");
    // The flag marks text that follows a dot. The earlier value is put back, rather than false,
    // because member accesses nest.
    const bool saved = afterDot_;
    afterDot_ = true;
    if (member.property) member.property->accept(*this);
    afterDot_ = saved;
  };
  writePlace();
  write("!=null?");
  writePlace();
  write(":(");
  writePlace();
  write("=");
  writeChild(node.right, 4, false);
  // Closes two parentheses: the one around the assignment in the last branch and the one around
  // the whole expression.
  write("))");
}

void CodeGenImpl::visit(parser::BinaryExpression& node) {
  MappingGuard guard(*this, &node);
  if (node.op == BinaryExpression::Instanceof && node.right) {
    const symbol_table::Symbol* symbol = ga::getSymbol(*node.right).get();
    // An interface on the right of instanceof ends generation with an internal error instead of
    // producing a test.
    if (symbol && symbol->kind == symbol_table::InterfaceKind) common::throwInternalError(diag::InterfaceTypeTest);
  }
  const std::uint32_t own = parser::binaryPrecedence(node.op).output;
  if (node.op == BinaryExpression::In && node.right && wrappers_) {
    const frontend::KelvType& type = ga::getTypeOrNone(*node.right);
    // For a dictionary, k in d becomes h.call(d,k), where h is the name supplied by names_. The
    // operands change places because the dictionary is the receiver. External types, and a
    // generator without wrappers_, keep the plain operator.
    if (!type.isExternalLike() && wrappers_->isDictionaryLike(type)) {
      ParenGuard parens(*this, needsParentheses(own));
      write(names_.hasOwnPropertyName() + ".call(");
      writeChild(node.right, 1, false);
      write(",");
      writeChild(node.left, 1, false);
      write(")");
      return;
    }
  }
  // In the initializer of a for loop, a bare `in` would be read as the start of a for-in loop, so
  // there it is wrapped whatever its rank.
  ParenGuard parens(*this, needsParentheses(own) || (forInit_ && node.op == BinaryExpression::In));
  // JavaScript refuses ?? next to an unparenthesized && or ||.
  const auto isLogical = [](const std::unique_ptr<parser::Expression>& e) {
    // Groups are stripped first because they write nothing: parentheses in the source do not
    // survive to separate the two operators.
    return e && frontend::stripGroupExpressions(e.get())->nodeKind() == NodeKind::LogicalExpression;
  };
  const bool nullish = node.op == BinaryExpression::NullCoalescing;
  writeChild(node.left, nullish && isLogical(node.left) ? 21 : own, false);
  if (node.op == BinaryExpression::Instanceof || node.op == BinaryExpression::In) {
    // Word operators need spaces, or a in b would run together into one identifier; symbols are
    // written without them.
    write(" " + parser::binaryOperatorText(node.op) + " ");
  } else {
    write(parser::binaryOperatorText(node.op));
  }
  // The right side is strict and the left is not, as these operators group from the left: (a-b)-c
  // becomes a-b-c, while a-(b-c) keeps its parentheses.
  writeChild(node.right, nullish && isLogical(node.right) ? 21 : own, true);
}

void CodeGenImpl::visit(parser::LogicalExpression& node) {
  MappingGuard guard(*this, &node);
  const std::uint32_t own = parser::logicalPrecedence(node.op).output;
  ParenGuard parens(*this, needsParentheses(own));
  const auto isNullish = [](const std::unique_ptr<parser::Expression>& e) {
    parser::Node* inner = e ? frontend::stripGroupExpressions(e.get()) : nullptr;
    const auto* binary = parser::nodeAs<parser::BinaryExpression>(inner);
    return binary && binary->op == BinaryExpression::NullCoalescing;
  };
  writeChild(node.left, isNullish(node.left) ? 21 : own, false);
  write(parser::logicalOperatorText(node.op));
  writeChild(node.right, isNullish(node.right) ? 21 : own, true);
}

void CodeGenImpl::visit(parser::ConditionalExpression& node) {
  MappingGuard guard(*this, &node);
  // Parentheses appear from level 5 up, strict or not. All three parts are written at level 5, so
  // a nested conditional is always wrapped, as in a?b:(c?d:e), while one assigned to a variable,
  // at level 4, is not.
  ParenGuard parens(*this, context_.level >= 5);
  writeChild(node.test, 5, false);
  write("?");
  writeChild(node.consequent, 5, false);
  write(":");
  writeChild(node.alternate, 5, false);
}

void CodeGenImpl::visit(parser::UnaryExpression& node) {
  MappingGuard guard(*this, &node);
  if (node.op == UnaryExpression::Typeof) {
    const frontend::KelvType& type = node.argument ? ga::getTypeOrNone(*node.argument) : frontend::KelvType::noneType();
    // Only external values get a real typeof; for all others the answer is fixed at generation
    // time.
    if (!type.isExternalOrReturnsExternal()) {
      // The value is internal; an operand with effects still runs.
      if (node.argument && hasSideEffects(*node.argument)) {
        // With an effect in the operand, typeof f() becomes (f(),"internal"): the call runs and
        // the comma yields the string. The parentheses are written in every context, since a comma
        // binds loosest.
        write("(");
        writeChild(node.argument, 1, true);
        write(",\"internal\")");
      } else {
        write("\"internal\"");
      }
      return;
    }
  }
  // Looked up before the operator or any parenthesis is written, so an unknown code throws first.
  const UnarySpacing spacing = unarySpacing(node.op);
  ParenGuard parens(*this, needsParentheses(17));
  const std::string& text = parser::unaryOperatorText(node.op);
  switch (spacing) {
    case UnarySpacing::Before:
      write(" " + text);
      break;
    case UnarySpacing::None:
      write(text);
      break;
    case UnarySpacing::After:
      write(text + " ");
      break;
  }
  // Not strict at the same rank, so unary operators stack without parentheses, as in !!a; for
  // signs the leading space keeps - -a from turning into a decrement.
  writeChild(node.argument, 17, false);
}

void CodeGenImpl::visit(parser::UpdateExpression& node) {
  MappingGuard guard(*this, &node);
  // A postfix update binds one rank tighter than a prefix one.
  const std::uint32_t own = node.prefix ? 17 : 18;
  ParenGuard parens(*this, needsParentheses(own));
  const std::string& text = parser::updateOperatorText(node.op);
  if (node.prefix) {
    // Without the space, a+ ++b would run together as a+++b, which JavaScript reads as a++ +b.
    write(" " + text);
    writeChild(node.argument, own, false);
  } else {
    writeChild(node.argument, own, false);
    // The trailing space does the same on the other side, keeping a++ +b apart.
    write(text + " ");
  }
}

// ---- member access, calls, new ------------------------------------------------------------------

void CodeGenImpl::visit(parser::MemberExpression& node) {
  const symbol_table::Symbol* symbol = ga::getSymbol(node).get();
  parser::Node* declaration = parser::symbolNode(symbol);
  // Shared by external names that cannot be shortened and by the ordinary case at the end. Its
  // guards sit inside the lambda, so they are opened only when it is called.
  const auto writeDotted = [&] {
    MappingGuard guard(*this, &node);
    ParenGuard parens(*this, needsParentheses(20));
    writeChild(node.object, 20, false);
    write(".");
    const bool saved = afterDot_;
    afterDot_ = true;
    if (node.property) node.property->accept(*this);
    afterDot_ = saved;
  };
  if (declaration && declaration->nodeKind() == NodeKind::ExternalDeclarator && frontend::isDottedName(&node)) {
    auto* property = parser::nodeAs<parser::Identifier>(node.property);
    const std::string& propertyName = property ? property->name : declarationText(*declaration);
    // The whole path collapses into the declaration's name only when the symbol's last part is the
    // property written here; otherwise the access is written link by link.
    if (frontend::fqnLastPart(symbol->name) == propertyName) {
      MappingGuard guard(*this, &node);
      write(names_.nameOfDeclaration(*symbol));
      return;
    }
    writeDotted();
    return;
  }
  if (auto* enumerator = parser::nodeAs<parser::Enumerator>(declaration)) {
    // An enumerator is replaced by its initializer, so the output does not refer to the enum at
    // this place.
    writeChild(enumerator->init, 4, false);
    return;
  }
  if (node.computed) {
    MappingGuard guard(*this, &node);
    ParenGuard parens(*this, needsParentheses(20));
    writeChild(node.object, 20, false);
    write("[");
    // The brackets already delimit the key, so a comma expression inside them needs no
    // parentheses.
    writeChild(node.property, 1, false);
    write("]");
    return;
  }
  // Has to follow the computed case: only after a dot is the identifier a name rather than a
  // variable. The object in front, as in A.super, is not written.
  if (auto* property = parser::nodeAs<parser::Identifier>(node.property); property && property->name == "super") {
    MappingGuard guard(*this, &node);
    write("this");
    return;
  }
  if (symbol && modifiers_ && frontend::isStaticMethodOrFieldSymbol(*symbol, *modifiers_)) {
    MappingGuard guard(*this, &node);
    // A static member is written as one name without its object; the object's type is only handed
    // to the name lookup.
    write(names_.nameOfDeclaration(*symbol,
                                   node.object ? ga::getTypeOrNone(*node.object) : frontend::KelvType::noneType()));
    return;
  }
  writeDotted();
}

void CodeGenImpl::visit(parser::CallExpression& node) {
  if (frontend::phase_flags::isDirectiveCall(node)) {
    // Only the last argument is written, in the place of the call; with no arguments nothing is
    // written.
    if (!node.arguments.empty()) visitChildExpression(node.arguments.back());
    return;
  }
  // A function wrapped around an expression and called on the spot: neither function nor call is
  // written, only the value of the return that ends its body. Statements before that return are
  // not written here. Any other shape writes nothing.
  if (frontend::phase_flags::isSplitWrapperCall(node)) {
    parser::Node* callee = frontend::stripGroupExpressions(node.callee.get());
    if (auto* function = parser::nodeAs<parser::FunctionExpression>(callee)) {
      if (function->body && !function->body->body.empty()) {
        parser::Node* last = frontend::stripStatementModifiers(function->body->body.back().get());
        if (auto* returned = parser::nodeAs<parser::ReturnStatement>(last)) {
          visitChildExpression(returned->argument);
        }
      }
    }
    return;
  }
  MappingGuard guard(*this, &node);
  parser::Node* callee = node.callee.get();
  if (callee && (callee->nodeKind() == NodeKind::ThisExpression || callee->nodeKind() == NodeKind::SuperExpression)) {
    // Comes before any text of the call, because statements cannot stand inside an argument list.
    for (auto& argument : node.arguments) writeWrappedStatements(argument.get());
    const symbol_table::Symbol* symbol = ga::getSymbol(*callee).get();
    auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(parser::symbolNode(symbol));
    // Opened after the wrapped statements; otherwise its parenthesis would stand in front of them.
    ParenGuard parens(*this, needsParentheses(20));
    if (constructor) {
      write(names_.constructorName(*constructor));
    }
    // The constructor runs as a plain function on the object already being built, so no second
    // object is created: this(a) becomes C.call(this,a), with C as the constructor's name.
    write(".call(this");
    if (!node.arguments.empty()) {
      write(",");
      writeArguments(node.arguments, false);
    }
    write(")");
    return;
  }
  parser::Node* target = callee;
  // The symbol belongs to the name under the type arguments, so a.m<T>() must be unwrapped before
  // the lookup and before the member is examined.
  if (auto* instantiation = parser::nodeAs<parser::GenericInstantiation>(target)) {
    target = instantiation->base.get();
  }
  const symbol_table::Symbol* method = target ? ga::getSymbol(*target).get() : nullptr;
  auto* methodNode = parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(method));
  // A method without a body (of an interface, or abstract) exists only as its implementations.
  if (methodNode && methodNode->body && frontend::isNonStaticMethodSymbol(*method)) {
    auto* member = parser::nodeAs<parser::MemberExpression>(target);
    const bool throughSuper = member && isSuperObject(member->object.get());
    // Without overrides the implementation is known, and through super it is fixed by the
    // language, so the function is named directly: o.m(a) becomes F.call(o,a). An overridden
    // method goes to the ordinary call below, where the property is looked up on the object at run
    // time.
    if (!frontend::hasOverrideLinks(*method) || throughSuper) {
      auto& function = static_cast<parser::FunctionDeclaration&>(*methodNode);
      ParenGuard parens(*this, needsParentheses(20));
      {
        // The inner block ends this mapping right after the name, before the receiver and
        // arguments are written.
        MappingGuard nameGuard(*this, function.name.get(), method);
        const frontend::KelvType& objectType =
            member && member->object ? ga::getTypeOrNone(*member->object) : frontend::KelvType::noneType();
        write(names_.functionName(function, objectType));
      }
      write(".call(");
      if (member) {
        // The receiver is the first argument: a sequence there must keep its parentheses.
        writeChild(member->object, 1, true);
      } else {
        // A method called by its bare name works on the current object.
        write("this");
      }
      if (!node.arguments.empty()) {
        write(",");
        writeArguments(node.arguments, false);
      }
      write(")");
      return;
    }
  }
  ParenGuard parens(*this, needsParentheses(20));
  // A callee at level 20 leaves chains such as a.b().c() flat, while a looser one, such as a
  // conditional, gets parentheses.
  writeChild(node.callee, 20, false);
  writeArguments(node.arguments, true);
}

void CodeGenImpl::visit(parser::NewExpression& node) {
  MappingGuard guard(*this, &node);
  // The argument list is always written, so new A().b cannot be misread and an object at level 20
  // needs no parentheses; only a tighter or strict context adds them.
  ParenGuard parens(*this, context_.level >= 21 || (context_.strict && context_.level >= 20));
  write("new ");
  // A call in the constructor (`f()`, `f().g`, `f()[0]`) would otherwise take the argument
  // list of `new` as its own.
  writeChild(node.callee, callsOnTheLeft(node.callee.get()) ? 21 : 20, false);
  // Written even when empty, so that a following dot or call applies to the new object and not to
  // the constructor.
  writeArguments(node.arguments, true);
}

}  // namespace kelv::backend::js
