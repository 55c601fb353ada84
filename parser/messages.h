/*
 * Holds the error texts of the parser as compile-time constants, some complete and some templates
 * with one or two placeholders. The constants have internal linkage, so several source files can
 * include this header without clashing definitions. Since formatMessage replaces just the first
 * occurrence of a placeholder, a template names each of its placeholders once. A template that
 * uses "%1" also uses "%0" and needs the overload with two arguments.
 */
#pragma once

// The parser's message texts; "%0" and "%1" are filled by formatMessage.
namespace kelv::parser::messages {

// The argument is put in without quotes, unlike in the templates that write them around the
// placeholder.
constexpr const char* kUnexpectedToken = "Unexpected token %0";
constexpr const char* kUnexpectedNumber = "Unexpected number";
constexpr const char* kUnexpectedString = "Unexpected string";
constexpr const char* kUnexpectedChar = "Unexpected char";
constexpr const char* kUnexpectedIdentifier = "Unexpected identifier";
constexpr const char* kUnexpectedReserved = "Unexpected reserved word";
constexpr const char* kUnexpectedEOS = "Unexpected end of input";
constexpr const char* kInvalidRegExp = "Invalid regular expression";
constexpr const char* kUnterminatedRegExp = "Invalid regular expression: missing /";
constexpr const char* kInvalidLHSInAssignment = "Invalid left-hand side in assignment";
constexpr const char* kInvalidLHSInForIn = "Invalid left-hand side in for-in";
constexpr const char* kMultipleDefaultsInSwitch = "More than one default clause in switch statement";
constexpr const char* kNoCatchOrFinally = "Missing catch or finally after try";
constexpr const char* kUnknownLabel = "Undefined label '%0'";
// The first argument is the kind of thing declared, the second its name: "Variable" and "x" give
// "Variable 'x' has already been declared".
constexpr const char* kRedeclaration = "%0 '%1' has already been declared";
constexpr const char* kIllegalContinue = "Illegal continue statement";
constexpr const char* kIllegalBreak = "Illegal break statement";
constexpr const char* kIllegalReturn = "Illegal return statement";
constexpr const char* kExpectedSemicolon = "Expected semicolon (;)";
constexpr const char* kSourceTooLarge = "Source file is too large: it must be under 2 GB";
// The backquote opens and the plain quote closes an argument, so arguments are passed without
// quotes of their own.
constexpr const char* kIllegalSignedness =
    "Illegal type. `%0' cannot be used on `%1'. Expected `byte`, `short`, `int`, or `long`";
constexpr const char* kTopLevelOnly =
    "Unexpected `%0' statement inside block or function. This statement can only be used at the top-level scope";
// Differs from kTopLevelOnly in its ending, for statements that a module body may hold too. The
// two literals are joined as they stand, so the space after "scope" has to stay.
constexpr const char* kTopLevelOrModuleOnly =
    "Unexpected `%0' statement inside block or function. This statement can only be used at the top-level scope "
    "or inside 'module'";
// Takes the suffix as written first, then the capitalized one to use instead: "l" and "L" give
// "Illegal integral suffix `l'. Use capitalized `L' suffix instead".
constexpr const char* kIllegalIntegralSuffix = "Illegal integral suffix `%0'. Use capitalized `%1' suffix instead";
constexpr const char* kStatementNotAllowed = "%0 statement is not allowed here";
constexpr const char* kModuleNotAllowed = "Module declaration is not allowed here";
constexpr const char* kInterfaceNotAllowed = "Interface declaration is not allowed here";
constexpr const char* kClassNotAllowed = "Class declaration is not allowed here";
constexpr const char* kExternalMisused =
    "`external` can be used only as a statement or as the type for function parameters, class conversions, or "
    "`alias`";
constexpr const char* kExternalArray = "`external` cannot be used for arrays. `external` implicitly accepts arrays";
constexpr const char* kFunctionOnlyReturnType = "`function` can be used only as return type";
constexpr const char* kFunctionArray =
    "Type `function` cannot be used for arrays. Type `function` implicitly accepts arrays";
constexpr const char* kDidYouMeanExternal = "`%0' cannot be used here. Did you mean to use 'external' instead?";
constexpr const char* kInvalidLHSInForEach = "Invalid left-hand side in foreach";
constexpr const char* kForEachRequiresIn = "`foreach` requires token `in`";
constexpr const char* kInvalidEnumType = "`%0' is not allowed as enum type";
constexpr const char* kCallbackMember =
    "Invalid type annotation. Callback types cannot specify a member when used as a type.";
constexpr const char* kArrayMember = "Invalid type annotation. Array types cannot specify a member when used as a type";
constexpr const char* kOptionalMember =
    "Invalid type annotation. Nullable or Existent types cannot specify a member when used as a type";
// The argument is the character that should have closed the literal, with any quotes it is to be
// shown in.
constexpr const char* kMissingTerminator = "missing terminating %0 character";
constexpr const char* kInvalidEncoding = "Invalid file encoding. 'UTF-8' is expected";
constexpr const char* kUnknownGenericParameter = "Generic parameter `%0' doesn't exist";
constexpr const char* kDuplicatedConstraint = "Duplicated constraint for generic parameter `%0'";
constexpr const char* kInvalidCodeUnit = "Invalid UTF-16 code unit `\\u%0'";
constexpr const char* kMissingLowSurrogate =
    "Invalid UTF-16 surrogate pair. Got high surrogate `\\u%0'. Low surrogate expected";
constexpr const char* kNestedTooDeeply = "Program is nested too deeply";
// Takes the digits of the high surrogate first, then those of the low one.
constexpr const char* kInvalidSurrogatePair = "Invalid UTF-16 surrogate pair `\\u%0' and `\\u%1'";

}  // namespace kelv::parser::messages
