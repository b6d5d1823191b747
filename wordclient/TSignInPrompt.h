#pragma once

#include "platform/remoting/TSQLConnection.h"

#include <optional>
#include <stdexcept>
#include <string>

class QWidget;

namespace wordclient {

// The password of the user a connection signs in as. It is asked in a dialog when a run first
// needs it, never taken from the command line or the environment, and kept in memory for the runs
// after; a sign-in that the server refuses forgets it, so that the next run asks again.
class TSignInPrompt {
public:
    // Before a run: puts the password in the connection's parameters, asking for it over the
    // window first if it is not known yet. False when the dialog was cancelled: nothing is to run.
    // A connection without a user name needs no password.
    bool Prepare(QWidget& window, remoting::TSQLConnection& connection);
    // After a run that failed: a refused sign-in forgets the password.
    void Failed(const std::exception& error, remoting::TSQLConnection& connection);

    static constexpr const char* DialogName = "SignInDialog";

private:
    std::optional<std::string> FPassword;
};

} // namespace wordclient
