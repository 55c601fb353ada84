#include "frontend/transform/tree_building.h"
