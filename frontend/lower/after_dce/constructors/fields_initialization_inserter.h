#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class ModifiersResolver;
class TransformationHelper;
class TransformUtils;
struct DceResult;
struct ConstructorStatementRecord;

// Moves the initialization of every used instance field into the constructors (or into the
// init functions of overloaded constructors) as this.<field> = <value>; and empties each
// class's field-initializer function into the start of its constructor.
class IFieldsInitializationInserter {
 public:
  virtual ~IFieldsInitializationInserter() = default;
  virtual void insert(Programs& programs) = 0;
};

std::unique_ptr<IFieldsInitializationInserter> createFieldsInitializationInserter(
    ModifiersResolver& modifiers, TransformationHelper& context, TransformUtils& transformUtils, DceResult& usage,
    ConstructorStatementRecord& initFunctions);

}  // namespace kelv::frontend
