/*
 * Defines a function that takes three references and returns without using them.
 */
#include "frontend/inline/pure_set_constructors.h"

namespace kelv::frontend {

void countParameterUsages(Programs&, ModifiersResolver&, IConversionGenerator&) {}

}  // namespace kelv::frontend
