#pragma once

#include "platform/remoting/TDSOriginPolicy.h"

namespace orvanel {

// Which pages may POST to the extension's REST mapping from a visitor's browser. The host that loads
// the extension has no such notion, and no options for it: they come from the environment the host
// runs in, ORVANEL_ALLOW_ORIGIN (origins, as wordserver's --allow-origin) and ORVANEL_SERVER_NAME
// (names, as its --server-name). The machine's own names are the server's, as for a server listening
// on every address (the extension does not know the one its host listens on), on the port that each
// request came to.
class TOriginSettings {
public:
    static constexpr const char* AllowOriginVariable = "ORVANEL_ALLOW_ORIGIN";
    static constexpr const char* ServerNameVariable = "ORVANEL_SERVER_NAME";

    // Throws std::invalid_argument naming the variable that holds what is no origin or name.
    static remoting::TDSOriginPolicy FromEnvironment();
};

} // namespace orvanel
