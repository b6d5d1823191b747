// Must not compile: the string service knows the call-back, not the server behind it.
#include "platform/remoting/TDBXCallback.h"
#include "platform/remoting/TDSServer.h"
