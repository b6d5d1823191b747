// Must not compile: an extension's framework knows the extension interface, not the host.
#include "platform/webhost/TWebHost.h"
#include "platform/webhost/extension/HttpExtension.h"
