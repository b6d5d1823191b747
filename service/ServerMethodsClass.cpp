/*
 * Ties the names that clients call to the member functions that serve them.
 */
#include "service/ServerMethodsClass.h"

#include "service/ServerMethods.h"

namespace service {

const remoting::TDSClass& ServerMethodsClass()
{
    // Built once, on the first call, even when threads race, so later calls return the same
    // object.
    static const auto cls = remoting::TDSClass::Of<TServerMethods>("TServerMethods")
                                .Publish("ReverseString", &TServerMethods::ReverseString)
                                .Publish("TransformString", &TServerMethods::TransformString)
                                .Publish("ReverseWordsInStream", &TServerMethods::ReverseWordsInStream);
    return cls;
}

} // namespace service
