// Must not compile: the string service is below the user interface.
#include "platform/ui/canvas/TColor.h"
#include "service/TransformStream.h"
