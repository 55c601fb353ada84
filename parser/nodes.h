#pragma once
// Every node class of the syntax tree.
#include "parser/node.h"
#include "parser/nodes_declarations.h"
#include "parser/nodes_expressions.h"
#include "parser/nodes_statements.h"
#include "parser/nodes_types.h"
