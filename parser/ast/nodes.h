#pragma once
// Every node class of the syntax tree.
#include "parser/ast/node.h"
#include "parser/ast/nodes_declarations.h"
#include "parser/ast/nodes_expressions.h"
#include "parser/ast/nodes_statements.h"
#include "parser/ast/nodes_types.h"
