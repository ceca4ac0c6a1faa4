/*
 * Answers IsKindOf by walking the chain of RuntimeClass records from the object's own class
 * through each base; Object's record is the root and has no base.
 */
#include "framework/runtime_class.h"

#include <cstring>

namespace fw {

bool RuntimeClass::IsDerivedFrom(const RuntimeClass* other) const {
  if (other == nullptr) return false;
  for (const RuntimeClass* c = this; c != nullptr; c = c->base) {
    if (c == other || std::strcmp(c->name, other->name) == 0) return true;
  }
  return false;
}

const RuntimeClass Object::kClass{"Object", nullptr};

Object::~Object() = default;

const RuntimeClass* Object::GetRuntimeClass() const { return &kClass; }

bool Object::IsKindOf(const RuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}

}  // namespace fw
