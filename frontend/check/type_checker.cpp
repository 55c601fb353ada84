/*
 * Builds the checker behind ITypeChecker::create and hands its helper objects to the caller. The
 * constructor creates them, and each take method moves one out, so ownership passes to whoever
 * calls it.
 */
#include "frontend/check/type_checker.h"

namespace kelv::frontend {

namespace {

class OverloadChooserImpl : public IOverloadChooser {};
class EnumUtilsImpl : public IEnumUtils {};

class TypeCheckerImpl : public ITypeChecker {
 public:
  // The service bundle stores plain pointers to the caller's stdlib, wrappers and typeUtils, so
  // those objects must outlive the bundle, even after it has been taken from the checker.
  TypeCheckerImpl(common::ErrorReporter& diagnostics, StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                  ModifiersResolver& modifiers, ITypeUtils& typeUtils)
      : diagnostics_(diagnostics), modifiers_(modifiers),
        services_(std::make_unique<TypeCheckerServices>(TypeCheckerServices{&wrappers, &stdlib, &typeUtils})),
        overloadChooser_(std::make_unique<OverloadChooserImpl>()), enumUtils_(std::make_unique<EnumUtilsImpl>()) {}

  void check(Programs&) override {}
  // Moving leaves the member null, so a second call returns an empty pointer; the two methods
  // below behave alike.
  std::unique_ptr<TypeCheckerServices> takeServices() override { return std::move(services_); }
  std::unique_ptr<IOverloadChooser> takeOverloadChooser() override { return std::move(overloadChooser_); }
  std::unique_ptr<IEnumUtils> takeEnumUtils() override { return std::move(enumUtils_); }

 private:
  common::ErrorReporter& diagnostics_;
  ModifiersResolver& modifiers_;
  std::unique_ptr<TypeCheckerServices> services_;
  std::unique_ptr<IOverloadChooser> overloadChooser_;
  std::unique_ptr<IEnumUtils> enumUtils_;
};

}  // namespace

std::unique_ptr<ITypeChecker> ITypeChecker::create(common::ErrorReporter& diagnostics, StdlibSymbols& stdlib,
                                                   PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers,
                                                   ITypeUtils& typeUtils) {
  return std::make_unique<TypeCheckerImpl>(diagnostics, stdlib, wrappers, modifiers, typeUtils);
}

}  // namespace kelv::frontend
