// Must not compile: the tests' helpers are seen by what links them, never by the code under test.
#include "platform/remoting/TDSServer.h"
#include "testkit/TChildProcess.h"
