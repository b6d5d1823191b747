// The class identifiers of the two processors and their registration with the object runtime, made
// as the program starts. The identifiers are defined here, not inline in the header, so that every
// program that names one links this unit out of the static library, and the registration with it.
#include "touch/ManipulationInterfaces.h"
#include "touch/TInertiaProcessor.h"
#include "touch/TManipulationProcessor.h"

namespace touch {

const CLSID CLSID_ManipulationProcessor
    = { 0x0D4067A7, 0x0A23, 0x4371, { 0xA9, 0xE1, 0x6B, 0xBE, 0x5C, 0xEF, 0x7E, 0x62 } };
const CLSID CLSID_InertiaProcessor
    = { 0xB0DED0B9, 0xE4CB, 0x4A13, { 0xB9, 0x64, 0xEC, 0xF5, 0xA7, 0x3B, 0x59, 0x99 } };

namespace {

const bool Registered = [] {
    CoRegisterClassObject(CLSID_ManipulationProcessor, [] {
        return RefPtr<IUnknown>(static_cast<IManipulationProcessor*>(TManipulationProcessor::Create().get()));
    });
    CoRegisterClassObject(CLSID_InertiaProcessor,
        [] { return RefPtr<IUnknown>(static_cast<IInertiaProcessor*>(TInertiaProcessor::Create().get())); });
    return true;
}();

} // namespace

} // namespace touch
