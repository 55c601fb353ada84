#include "parser/ast/annotations_holder.h"

#include <stdexcept>

namespace kelv::parser {

AnnotationsHolder::Annotation* AnnotationsHolder::find(const std::string& key) const {
  auto it = annotations_.find(key);
  return it == annotations_.end() ? nullptr : it->second.get();
}

void AnnotationsHolder::throwIfPresent(const std::string& key) const {
  if (annotations_.count(key) != 0) throw std::runtime_error("Internal Error: AST annotation was already inserted.");
}

void AnnotationsHolder::copyAnnotationsFrom(const AnnotationsHolder& source) {
  for (const auto& [key, annotation] : source.annotations_) annotations_[key] = annotation->clone();
}

}  // namespace kelv::parser
