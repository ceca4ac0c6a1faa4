// Run-time class names: every framework class and every class derived from one that
// declares itself carries a RuntimeClass record (its name and its base's record), so
// that code can ask an object whether it is of a class or derived from it.
#pragma once

#include "framework/fw_export.h"

namespace fw {

struct FW_API RuntimeClass {
  const char* name;
  const RuntimeClass* base;

  // True when this class is `other` or derives from it. Classes match by record or by
  // name: a module that carries its own build of a class (the same name, its own
  // record) still recognises objects of the host's build.
  bool IsDerivedFrom(const RuntimeClass* other) const;
};

class FW_API Object {
 public:
  virtual ~Object();
  virtual const RuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const RuntimeClass* cls) const;

  static const RuntimeClass kClass;
};

}  // namespace fw

// In a class body (a public section follows): declares the class's record and override.
#define FW_DECLARE_RUNTIME_CLASS(cls)                     \
 public:                                                  \
  static const ::fw::RuntimeClass kClass;                 \
  const ::fw::RuntimeClass* GetRuntimeClass() const override;

// In one source file, at namespace scope: defines the record with the class's name and
// its base class (which may be qualified, e.g. fw::Dialog).
#define FW_IMPLEMENT_RUNTIME_CLASS(cls, basecls)                                \
  const ::fw::RuntimeClass cls::kClass{#cls, &basecls::kClass};                 \
  const ::fw::RuntimeClass* cls::GetRuntimeClass() const { return &cls::kClass; }

// The record of a class, for IsKindOf.
#define FW_RUNTIME_CLASS(cls) (&cls::kClass)
