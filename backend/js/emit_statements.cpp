// Statements as minified JavaScript: one emitter per statement kind.
#include "backend/js/code_gen_impl.h"
#include "frontend/dce/dce.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"

namespace kelv::backend::js {

namespace ga = frontend::global_annotation;
using parser::NodeKind;

namespace {

// For a field this is the class itself, however many modifiers such as static or export wrap the
// statement.
parser::Node* firstNonModifierAncestor(parser::Node& node) { return ownerOf(node); }

// A return directly in the body of a wrapped call: the call writes the value in its place.
bool isInWrappedCallBody(const parser::ReturnStatement& node) {
  const parser::Node* p = node.parent;
  // Starting from the parent, two more steps reach the great-grandparent: from the return through
  // the body block and the function expression to the call. A return nested any deeper, say in an
  // if block, does not match and is written as usual.
  for (int i = 0; i < 2 && p; ++i) p = p->parent;
  return p && p->nodeKind() == NodeKind::CallExpression && frontend::phase_flags::isSplitWrapperCall(*p);
}

}  // namespace

// A statement in a slot where the grammar needs one (a loop or if body, a label's
// statement) writes ";" when it wrote nothing, so the next statement never takes its place.
void CodeGenImpl::writeSubStatement(std::unique_ptr<parser::Statement>& child) {
  const std::size_t before = written();
  writeChild(child);
  // Without this, a loop over a dead declaration would come out as `while(a)` and take the next
  // statement as its body; with it the output is `while(a);`.
  if (written() == before) write(";");
}

void CodeGenImpl::visit(parser::Program& node) { writeStatements(node.body); }

void CodeGenImpl::visit(parser::BlockStatement& node) {
  MappingGuard guard(*this, &node);
  write("{");
  writeStatements(node.body);
  write("}");
  guard.fire();
  writeSpace();
}

void CodeGenImpl::visit(parser::EmptyStatement&) { write(";"); }

void CodeGenImpl::visit(parser::ExpressionStatement& node) {
  // Tested before the guard is made, so a dropped assignment leaves neither text nor a mapping
  // guard behind.
  if (givesUnreadClassName(node)) return;
  MappingGuard guard(*this, &node);
  const std::size_t before = written();
  writeChild(node.expression, 0, false);
  // An expression that wrote nothing gets no ";" either. Where the grammar needs a statement,
  // writeSubStatement notices the gap and fills it.
  if (written() == before) return;
  write(";");
  guard.fire();
  writeSpace();
}

// `this.<class name> = "Box<" + T.name + ">"`, which a generic class's constructor (or the
// init function taking the object) opens with.
bool CodeGenImpl::givesUnreadClassName(const parser::ExpressionStatement& statement) const {
  if (deadCode_.everyClassNameRead) return false;
  auto* assignment = parser::nodeAs<parser::AssignmentExpression>(statement.expression.get());
  auto* target = assignment ? parser::nodeAs<parser::MemberExpression>(assignment->left.get()) : nullptr;
  // Only a plain `object.name` target whose property is tagged with the class name kind qualifies.
  // A computed target such as `object[key]` is kept.
  if (!target || target->computed || !target->property || !target->object ||
      ga::getNameKind(*target->property) != frontend::ClassNameKind) {
    return false;
  }
  const frontend::KelvType& type = ga::getTypeOrNone(*target->object);
  const auto classSymbol = type.getTag() == frontend::KelvType::Struct ? type.getSymbol() : nullptr;
  // When the object's type is not a struct or has no symbol, there is no class to ask about, so
  // the assignment stays.
  return classSymbol && !deadCode_.needsClassName(*classSymbol);
}

// No ";" is written here, because the for statement puts its own separators between the header's
// parts.
void CodeGenImpl::visit(parser::ForHeaderStatement& node) {
  MappingGuard guard(*this, &node);
  writeChild(node.expression, 0, false);
}

void CodeGenImpl::visit(parser::IfStatement& node) {
  MappingGuard guard(*this, &node);
  write("if(");
  writeChild(node.test, 0, false);
  write(")");
  // An inner if without else would take this statement's else: it gets braces.
  parser::Node* consequent = node.consequent ? frontend::stripStatementModifiers(node.consequent.get()) : nullptr;
  auto* inner = parser::nodeAs<parser::IfStatement>(consequent);
  // With braces the output is `if(a){if(b)x();}else y();`. Without them JavaScript would pair the
  // else with if(b).
  const bool dangling = node.alternate && inner && !inner->alternate;
  if (dangling) write("{");
  writeSubStatement(node.consequent);
  if (dangling) write("}");
  if (node.alternate) {
    // The space keeps the keyword apart from a statement that starts with a word, as in `else
    // return`.
    write("else ");
    writeSubStatement(node.alternate);
  }
}

void CodeGenImpl::visit(parser::LabeledStatement& node) {
  if (node.label) visit(*node.label);
  write(":");
  writeSubStatement(node.body);
}

void CodeGenImpl::visit(parser::BreakStatement& node) {
  MappingGuard guard(*this, &node);
  if (node.label) {
    write("break ");
    visit(*node.label);
  } else {
    write("break");
  }
  write(";");
  guard.fire();
  writeSpace();
}

void CodeGenImpl::visit(parser::ContinueStatement& node) {
  MappingGuard guard(*this, &node);
  if (node.label) {
    write("continue ");
    visit(*node.label);
  } else {
    write("continue");
  }
  write(";");
  guard.fire();
  writeSpace();
}

void CodeGenImpl::visit(parser::WithStatement& node) {
  MappingGuard guard(*this, &node);
  write("with(");
  writeChild(node.object, 0, false);
  write(")");
  writeSubStatement(node.body);
}

void CodeGenImpl::visit(parser::SwitchCase& node) {
  MappingGuard guard(*this, &node);
  if (node.test) {
    write("case ");
    writeChild(node.test, 0, false);
    write(":");
  } else {
    write("default:");
  }
  // The body gets no braces, and a case without statements is just its label, which falls through
  // to the next case.
  writeStatements(node.consequent);
}

void CodeGenImpl::visit(parser::SwitchStatement& node) {
  MappingGuard guard(*this, &node);
  write("switch(");
  writeChild(node.discriminant, 0, false);
  write("){");
  for (auto& switchCase : node.cases) {
    if (switchCase) visit(*switchCase);
  }
  write("}");
  guard.fire();
  writeSpace();
}

void CodeGenImpl::visit(parser::ReturnStatement& node) {
  if (isInWrappedCallBody(node)) return;
  MappingGuard guard(*this, &node);
  if (node.argument) {
    // The parentheses separate the keyword from its argument without a space. They also keep a
    // line break in the argument from ending the statement early, as one right after a bare
    // `return` would.
    write("return(");
    writeChild(node.argument, 0, false);
    write(");");
  } else {
    write("return;");
  }
  guard.fire();
  writeSpace();
}

void CodeGenImpl::visit(parser::ThrowStatement& node) {
  MappingGuard guard(*this, &node);
  // Parenthesized like the value of a return; JavaScript rejects a line break directly after a
  // bare `throw`.
  write("throw(");
  writeChild(node.argument, 0, false);
  write(");");
  guard.fire();
  writeSpace();
}

void CodeGenImpl::visit(parser::TryStatement& node) {
  MappingGuard guard(*this, &node);
  write("try");
  if (node.block) visit(*node.block);
  // A JavaScript try has a single catch clause, so only the first handler is read.
  if (!node.handlers.empty() && node.handlers.front()) {
    parser::CatchClause& clause = *node.handlers.front();
    write("catch(");
    if (clause.param) {
      visit(*clause.param);
    } else {
      write(names_.freshName());  // JavaScript requires a name
    }
    write(")");
    if (clause.body) visit(*clause.body);
  }
  if (node.finalizer) {
    write("finally");
    visit(*node.finalizer);
  }
}

void CodeGenImpl::visit(parser::WhileStatement& node) {
  MappingGuard guard(*this, &node);
  write("while(");
  writeChild(node.test, 0, false);
  write(")");
  writeSubStatement(node.body);
}

void CodeGenImpl::visit(parser::DoWhileStatement& node) {
  MappingGuard guard(*this, &node);
  // The space is needed for a body that starts with a word: `do x();while(a);`.
  write("do ");
  writeSubStatement(node.body);
  write("while(");
  writeChild(node.test, 0, false);
  write(");");
  guard.fire();
  writeSpace();
}

void CodeGenImpl::visit(parser::ForStatement& node) {
  MappingGuard guard(*this, &node);
  write("for(");
  {
    // The flag covers the initializer alone. Its former value is put back rather than false, so a
    // loop inside a function expression in an outer initializer leaves the outer state as it found
    // it.
    const bool saved = forInit_;
    forInit_ = true;
    writeChild(node.init);
    forInit_ = saved;
  }
  write(";");
  writeChild(node.test, 0, false);
  write(";");
  writeChild(node.update, 0, false);
  write(")");
  writeSubStatement(node.body);
}

void CodeGenImpl::visit(parser::ForInStatement& node) {
  MappingGuard guard(*this, &node);
  write("for(");
  // A declaration here comes out as `var k` with no ";", because VariableDeclaration leaves the
  // terminator to VariableStatement.
  writeChild(node.left);
  write(" in ");
  writeChild(node.right, 0, false);
  write(")");
  writeSubStatement(node.body);
}

void CodeGenImpl::visit(parser::DebuggerStatement& node) {
  MappingGuard guard(*this, &node);
  write("debugger;");
  guard.fire();
  writeSpace();
}

void CodeGenImpl::visit(parser::StatementModifier& node) { writeChild(node.modified); }

void CodeGenImpl::visit(parser::VariableStatement& node) {
  if (!node.declaration) return;
  parser::Node* owner = firstNonModifierAncestor(node);
  // Fields of a class are not written as `var` statements. While classBody_ is set they leave
  // nothing here, and otherwise only static ones are written.
  if (owner && owner->nodeKind() == NodeKind::ClassDeclaration) {
    if (classBody_) return;
    if (!frontend::isStaticFieldDeclaration(node.declaration.get())) return;
    const std::size_t before = written();
    visit(*node.declaration);  // each static field writes its own ";"
    if (written() != before) writeSpace();
    return;
  }
  MappingGuard guard(*this, &node);
  const std::size_t before = written();
  visit(*node.declaration);
  if (written() == before) return;  // every declarator is dead
  write(";");
  guard.fire();
  writeSpace();
}

void CodeGenImpl::visit(parser::VariableDeclaration& node) {
  if (node.declarations.empty()) return;
  const auto& first = node.declarations.front();
  // An illegal expression as the first initializer drops the whole declaration; later declarators
  // are not looked at for this.
  if (first && first->init && first->init->nodeKind() == NodeKind::IllegalExpression) return;
  // Returning without output is a signal: VariableStatement compares written() before and after,
  // and then leaves out its ";" too.
  if (!deadCode_.anyUsed(node)) return;
  MappingGuard guard(*this, &node);
  if (frontend::isStaticFieldDeclaration(&node)) {
    for (auto& declarator : node.declarations) {
      if (declarator) writeVariable(*declarator);
    }
    return;
  }
  // Statements that compute a wrapped initializer go before the whole declaration.
  for (auto& declarator : node.declarations) {
    // This needs a pass of its own, since no statement can stand inside the declarator list once
    // `var ` has been written.
    if (declarator && isLive(declarator.get())) writeWrappedStatements(declarator->init.get());
  }
  write("var ");
  // The comma depends on what has been written, not on the position: with a dead and b and c live,
  // the result is `var b=1,c=2`.
  bool firstWritten = true;
  for (auto& declarator : node.declarations) {
    if (!declarator || !isLive(declarator.get())) continue;
    if (!firstWritten) write(",");
    firstWritten = false;
    MappingGuard declaratorGuard(*this, declarator.get());
    if (declarator->name) visit(*declarator->name);
    if (declarator->init) {
      write("=");
      writeChild(declarator->init, 4, false);
    }
  }
}

}  // namespace kelv::backend::js
