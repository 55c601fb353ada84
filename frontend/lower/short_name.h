#pragma once
// The short-name sequence lives with the node builder, which draws internal names from it.
#include "frontend/transform/short_name.h"
