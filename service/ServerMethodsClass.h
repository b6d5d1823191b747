#pragma once

#include "platform/remoting/TDSClass.h"

namespace service {

// TServerMethods as remote clients see it: its class name and its three methods. Every server of
// the string service publishes this one description.
const remoting::TDSClass& ServerMethodsClass();

} // namespace service
