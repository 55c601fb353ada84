// Type annotations, generic arguments and parameters, where clauses.
#include "common/string_utils.h"
#include "parser/ast/keywords.h"
#include "parser/message_format.h"
#include "parser/messages.h"
#include "parser/parser.h"

namespace kelv::parser {

namespace {

// Parses types into tree nodes by recursive descent, along with generic argument and parameter
// lists and where clauses. A type starts as one base word, and the node built so far is then
// wrapped in member, generic, suffix, array and callback layers, the outermost last. Generic
// arguments, callback parameters and constraints re-enter parseType with a context of their own,
// which decides the base words allowed there. Angle brackets are read in the scanner's type mode,
// held by a guard for the length of the call, so that ">>" arrives as two closers. Where clauses
// then add constraints to a parameter list read earlier.
enum class Applied { Name, Suffix, Array, Callback };

}  // namespace

Owned<Type> Parser::parseType(TypeContext typeContext) {
  // Two counters are needed: this one follows the recursion through arguments and callback
  // parameters, while chain follows the loops below, which deepen the tree without recursing.
  DepthGuard nested = enterNested();
  Marker marker = startNodeHere();
  FlagGuard mode = scanner->setTypeMode(true);
  ChainDepth chain(*this);  // every wrapper (A<B>, A.B, T?, T[], T(U)) is one level

  TokenPtr varianceToken;
  std::uint32_t variance = 0;
  if (atKeyword("descend") || atKeyword("ascend")) {
    varianceToken = consume();
    variance = textIs(varianceToken->value, "descend") ? 1 : 2;
  }
  // The variance word belongs to an array, so it is an unexpected token once a generic list
  // follows or the type ends without one. The reset stops a second report and leaves any later
  // array with variance 0.
  const auto reportPendingVariance = [&] {
    if (!varianceToken) return;
    reportError(unexpectedTokenError(*varianceToken));
    varianceToken.reset();
    variance = 0;
  };

  BaseTypeFlags flags;
  Owned<Type> current = parseBaseType(typeContext, flags);
  if (flags.isVar) return current;
  // Errors below point at the base word even after current has been moved into a wrapper, so its
  // address is kept here.
  const Node* base = current.get();

  bool afterGeneric = false;
  while (atPunctuator("<") || atPunctuator(".")) {
    chain.link();
    if (atPunctuator("<")) {
      reportPendingVariance();
      // A second list directly after the first, as in A<B><C>, is refused. A member name in
      // between clears the flag, so A<B>.C<D> passes.
      if (afterGeneric) throwUnexpected(*consume());
      std::vector<std::uint32_t> variances;
      OwnedList<Type> arguments;
      parseGenericArguments(variances, arguments);
      current = finishAt(marker, creator.createGenericInstantiationType(std::move(current), std::move(arguments),
                                                                        std::move(variances)));
      afterGeneric = true;
    } else {
      advance();
      Owned<IdentifierType> name = parseMemberTypeName();
      current = finishAt(marker, creator.createMemberedType(std::move(current), std::move(name)));
      afterGeneric = false;
    }
  }

  // The depth is counted before the nodes are built. Suffix 3 stands for two wrappers, hence two
  // links.
  const auto suffix = [&] {
    const int next = peekTypeSuffix();
    if (next != 0) chain.link(next == 3 ? 2 : 1);
    return parseTypeSuffix(current, marker);
  };
  Applied last = Applied::Name;
  if (suffix()) last = Applied::Suffix;

  if ((flags.isExternal || flags.isFunction) && atPunctuator("[")) checkArrayElementType(flags);
  // As a base word, "function" is accepted only as a return type or directly before "(", where it
  // becomes the return type of a callback.
  if (flags.isFunction && typeContext != TypeContext::ReturnType && !atPunctuator("(")) {
    if (typeContext == TypeContext::Cast)
      throw errorAtNode(*base, formatMessage(messages::kDidYouMeanExternal, "function"));
    throw errorAtNode(*base, messages::kFunctionOnlyReturnType);
  }

  while (true) {
    if (atPunctuator("[")) {
      chain.link();
      // One call takes a whole run of brackets: T[][] is one array node with 2 dimensions, while
      // T[]?[] is an array of a nullable array, each with 1. Only the first array node gets the
      // variance, which is then cleared.
      const std::uint32_t dimensions = parseArrayDimensions(flags);
      current = finishAt(marker, creator.createArrayType(std::move(current), dimensions, variance));
      varianceToken.reset();
      variance = 0;
      last = Applied::Array;
      if (suffix()) last = Applied::Suffix;
    } else if (atPunctuator("(")) {
      // After a return type, "(" may open the parameter list of what is being declared instead of
      // a callback type. If a parameter list scans and "{" follows it, the "(" is left for the
      // caller.
      if (typeContext == TypeContext::ReturnType) {
        std::uint64_t end = 0;
        LookaheadResult result(end);
        if (scanParameterList(result, 0, nullptr) != 0 && atPunctuator("{", end)) break;
      }
      if (flags.isExternal) throw errorAtNode(*base, messages::kExternalMisused);
      chain.link();
      current = parseCallbackType(std::move(current), marker);
      last = Applied::Callback;
      if (suffix()) last = Applied::Suffix;
    } else {
      break;
    }
  }
  reportPendingVariance();

  // The name loop has already taken any dot that directly follows a name or generic list, so a dot
  // here comes after a wrapper, and last picks the message for the outermost one.
  if (atPunctuator(".")) {
    const TokenPtr dot = peek();
    if (last == Applied::Suffix) throw scanner->makeErrorAtToken(*dot, messages::kOptionalMember);
    if (last == Applied::Array) throw scanner->makeErrorAtToken(*dot, messages::kArrayMember);
    if (last == Applied::Callback) throw scanner->makeErrorAtToken(*dot, messages::kCallbackMember);
  }
  return finishAt(marker, std::move(current));
}

// Reads the base word, or two words for a signed or unsigned type. "var", "external" and
// "function" all give a node named "external", so only flags tells the caller which was written.
Owned<Type> Parser::parseBaseType(TypeContext typeContext, BaseTypeFlags& flags) {
  Marker marker = startNodeHere();
  TokenPtr token = consume();
  if (token->type != TokenType::Identifier && token->type != TokenType::Keyword) throwUnexpected(*token);
  // The reference stays valid while parseSignedIntegralName consumes another token, because token
  // is still held and the scanner does not recycle a held slot.
  const std::string& word = token->value;
  // Every built-in type name is a keyword or made from keywords, so a plain identifier is never
  // one: it is passed as it is, without a copy or a look-up.
  if (token->type == TokenType::Identifier) {
    return ensureNodeLocation(marker, creator.createIdentifierType(internName(word), false, false));
  }
  // Only a signed or unsigned name needs the look-up: "var", "external", "function" and every
  // type keyword are built in.
  std::string name;
  bool builtIn = true;
  if (textIs(word, "var")) {
    if (typeContext != TypeContext::Variable) throwUnexpected(*token);
    flags.isVar = true;
    name = "external";
  } else if (isSignednessKeyword(word)) {
    name = parseSignedIntegralName(*token);
    builtIn = common::isBuiltInTypeName(name);
  } else if (isTypeKeyword(word)) {
    name = word;
  } else if (textIs(word, "external")) {
    const bool allowed = typeContext == TypeContext::Parameter || typeContext == TypeContext::GenericArgument ||
                         typeContext == TypeContext::Cast;
    if (!allowed) throw scanner->makeErrorAtToken(*token, messages::kExternalMisused);
    flags.isExternal = true;
    name = "external";
  } else if (textIs(word, "function")) {
    flags.isFunction = true;
    name = "external";
  } else {
    throwUnexpected(*token);
  }
  return ensureNodeLocation(marker, creator.createIdentifierType(name, builtIn, false));
}

// Joins the two words with a single space before the look-up, whatever blanks or comments stood
// between them in the source.
std::string Parser::parseSignedIntegralName(const Token& signedness) {
  TokenPtr next = consume();
  checkIntegralAfterSignedness(signedness, *next);
  return canonicalIntegralTypeName(signedness.value + " " + next->value);
}

// Returns only if next is an integral type keyword. Another keyword gets the message naming both
// words; a second signedness word or a token that is no keyword is plainly unexpected.
void Parser::checkIntegralAfterSignedness(const Token& signedness, const Token& next) const {
  if (next.type == TokenType::Keyword && !isSignednessKeyword(next.value) && !isIntegralTypeName(next.value)) {
    throw scanner->makeErrorAtToken(next, formatMessage(messages::kIllegalSignedness, next.value, signedness.value));
  }
  if (next.type != TokenType::Keyword || isSignednessKeyword(next.value)) throwUnexpected(next);
}

Owned<IdentifierType> Parser::parseMemberTypeName() {
  Marker marker = startNodeHere();
  TokenPtr token = consume();
  if (!token->isNameWord()) throwUnexpected(*token);
  return ensureNodeLocation(marker, creator.createIdentifierType(internName(token->value), false, true));
}

// Points at the "[", which must still be unread. parseType also calls this ahead of its own check
// on "function", so that "function[" gets the array message.
void Parser::checkArrayElementType(const BaseTypeFlags& flags) {
  if (flags.isExternal) refuseAt(*peek(), messages::kExternalArray);
  if (flags.isFunction) refuseAt(*peek(), messages::kFunctionArray);
}

std::uint32_t Parser::parseArrayDimensions(const BaseTypeFlags& flags) {
  if (!atPunctuator("[")) return 0;
  checkArrayElementType(flags);
  std::uint32_t dimensions = 0;
  do {
    expectPunctuator("[");
    expectPunctuator("]");
    ++dimensions;
  } while (atPunctuator("["));
  return dimensions;
}

// Returns 1 for "?", 2 for "+", 3 for both and 0 for no suffix, consuming nothing. The scanner
// joins an adjacent pair into one token in type mode too, so both spellings of the pair are
// matched here.
int Parser::peekTypeSuffix() {
  const TokenPtr t = peek();
  if (t->type != TokenType::Punctuator) return 0;
  if (textIs(t->value, "?")) return 1;
  if (textIs(t->value, "+")) return 2;
  if (textIs(t->value, "?+") || textIs(t->value, "+?")) return 3;
  return 0;
}

// Takes at most one suffix token and replaces current with the wrapped node; without a suffix
// current is untouched. For a pair the nullable node is always the inner one, so T?+ and T+? build
// the same tree.
int Parser::parseTypeSuffix(Owned<Type>& current, Marker& marker) {
  const int suffix = peekTypeSuffix();
  if (suffix == 0) return 0;
  advance();
  if (suffix == 1) {
    current = finishAt(marker, creator.createNullableType(std::move(current)));
  } else if (suffix == 2) {
    current = finishAt(marker, creator.createExistentType(std::move(current)));
  } else {
    current = finishAt(marker, creator.createNullableType(std::move(current)));
    current = finishAt(marker, creator.createExistentType(std::move(current)));
  }
  return suffix;
}

// params and names run in parallel, with a null name for an unnamed parameter. T(A, ...B c) gives
// names {null, c} and variadicIndex 1. The list of indexes is built only for two or more
// variadics: T(...A, ...B) gives variadicIndex 0 and the list {0, 1}. With none the index is -1.
Owned<Type> Parser::parseCallbackType(Owned<Type> returnType, Marker& marker) {
  expectPunctuator("(");
  OwnedList<Type> params;
  OwnedList<Identifier> names;
  std::vector<std::uint64_t> variadic;
  if (atPunctuator(")")) {
    advance();
  } else {
    for (std::uint64_t index = 0;; ++index) {
      if (atPunctuator("...")) {
        advance();
        variadic.push_back(index);
      }
      params.push_back(parseType(TypeContext::Parameter));
      names.push_back(scanner->peekToken(0).type == TokenType::Identifier ? parseIdentifier(false) : nullptr);
      if (!atPunctuator(",")) break;
      advance();
    }
    expectPunctuator(")");
  }
  const std::int64_t variadicIndex = variadic.empty() ? -1 : static_cast<std::int64_t>(variadic.front());
  Owned<std::vector<std::uint64_t>> variadicIndexes;
  if (variadic.size() > 1) variadicIndexes = std::make_unique<std::vector<std::uint64_t>>(variadic);
  return finishAt(marker, creator.createCallbackType(std::move(returnType), std::move(params), std::move(names),
                                                     variadicIndex, std::move(variadicIndexes)));
}

// Fills two parallel vectors: A<ascend B, C> gives variances {2, 0}. An empty <> leaves both as
// they were.
void Parser::parseGenericArguments(std::vector<std::uint32_t>& variances, OwnedList<Type>& types) {
  FlagGuard mode = scanner->setTypeMode(true);
  expectPunctuator("<");
  if (atPunctuator(">")) {
    advance();
    return;
  }
  while (true) {
    std::uint32_t variance = 0;
    // The word must be taken before parseType, which would tie it to an array and report it for a
    // plain type such as B.
    if (atKeyword("ascend")) {
      advance();
      variance = 2;
    } else if (atKeyword("descend")) {
      advance();
      variance = 1;
    }
    types.push_back(parseType(TypeContext::GenericArgument));
    variances.push_back(variance);
    if (!atPunctuator(",")) break;
    advance();
  }
  expectPunctuator(">");
}

// Null means there was no "<"; a list that is returned holds at least one parameter.
Owned<GenericParameterList> Parser::parseGenericParameters() {
  if (!atPunctuator("<")) return nullptr;
  FlagGuard mode = scanner->setTypeMode(true);
  expectPunctuator("<");
  auto list = std::make_unique<GenericParameterList>();
  while (true) {
    list->push_back(parseGenericParameter());
    if (!atPunctuator(",")) break;
    advance();
  }
  expectPunctuator(">");
  return list;
}

Owned<GenericParameter> Parser::parseGenericParameter() {
  Marker marker = startNodeHere();
  Owned<Identifier> name = parseIdentifier(false);
  OwnedList<Type> constraints;
  if (atPunctuator(":")) {
    advance();
    while (true) {
      const TokenPtr t = peek();
      // These stand alone as constraints and keep their own word as the node's name. parseType
      // would refuse "*", and would refuse "function" unless "(" followed.
      if (t->isPunctuator("*") || t->isKeyword("function") || t->isKeyword("enum")) {
        Marker constraintMarker = startNodeHere();
        advance();
        constraints.push_back(
            ensureNodeLocation(constraintMarker, creator.createIdentifierType(t->value, true, false)));
      } else {
        constraints.push_back(parseType(TypeContext::GenericArgument));
      }
      if (!atPunctuator("&&")) break;
      advance();
    }
  }
  return ensureNodeLocation(marker, creator.createGenericParameter(std::move(name), std::move(constraints)));
}

// Each clause has the form of a generic parameter. A name found in own gives its constraints to
// that parameter, an unmatched one goes to outer if the caller passed it, and otherwise it is
// reported as unknown. Either list may be null.
void Parser::parseWhereClauses(GenericParameterList* own, Owned<GenericParameterList>* outer) {
  while (atKeyword("where")) {
    advance();
    Owned<GenericParameter> clause = parseGenericParameter();
    GenericParameter* target = nullptr;
    if (own) {
      for (auto& parameter : *own) {
        if (parameter->name->name == clause->name->name) {
          target = parameter.get();
          break;
        }
      }
    }
    // Constraints are never merged: a parameter that already has some, from its declaration or an
    // earlier clause, keeps them and the new clause is reported.
    if (target && target->constraints.empty()) {
      for (auto& constraint : clause->constraints) {
        // The address is taken before the move empties constraint. The node then needs target as
        // its parent, since clause is destroyed at the end of this pass.
        Node* moved = constraint.get();
        target->constraints.push_back(std::move(constraint));
        setParent(creator, target, moved);
      }
    } else if (target) {
      reportError(errorAtNode(*clause, formatMessage(messages::kDuplicatedConstraint, clause->name->name)));
    } else if (outer) {
      // The list is created on first use, so it stays null if no clause needs it.
      if (!*outer) *outer = std::make_unique<GenericParameterList>();
      (*outer)->push_back(std::move(clause));
    } else {
      reportError(errorAtNode(*clause, formatMessage(messages::kUnknownGenericParameter, clause->name->name)));
    }
  }
}

// Consumes no token. The node has the same name and built-in mark as one for a written "external".
Owned<Type> Parser::makeImplicitExternalType() {
  Marker marker = startNode();
  return ensureNodeLocation(marker, creator.createIdentifierType("external", true, false));
}

}  // namespace kelv::parser
