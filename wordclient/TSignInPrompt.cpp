#include "wordclient/TSignInPrompt.h"

#include "platform/remoting/Errors.h"

#include <QInputDialog>
#include <cstring>

namespace wordclient {

namespace {

constexpr const char* UserParam = "DSAuthenticationUser";
constexpr const char* PasswordParam = "DSAuthenticationPassword";

// The server's answers that say the password was not taken. A throttled sign-in counts: the
// password that led to it was most likely wrong, and sending it again would only prolong the wait.
bool IsRefusal(const std::exception& error)
{
    const auto* remote = dynamic_cast<const remoting::ERemoteException*>(&error);
    return remote
        && (std::strcmp(remote->ClassName(), "ESignInFailed") == 0
            || std::strcmp(remote->ClassName(), "ESignInThrottled") == 0);
}

} // namespace

bool TSignInPrompt::Prepare(QWidget& window, remoting::TSQLConnection& connection)
{
    const auto user = connection.ParamValue(UserParam);
    if (user.empty())
        return true;
    if (!FPassword) {
        QInputDialog dialog(&window);
        dialog.setObjectName(DialogName);
        dialog.setWindowTitle(QStringLiteral("Sign in"));
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setLabelText(QStringLiteral("Password for %1 at %2:")
                                .arg(QString::fromStdString(user),
                                    QString::fromStdString(connection.ParamValue("HostName"))));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        FPassword = dialog.textValue().toStdString();
    }
    connection.SetParamValue(PasswordParam, *FPassword);
    return true;
}

void TSignInPrompt::Failed(const std::exception& error, remoting::TSQLConnection& connection)
{
    if (!IsRefusal(error))
        return;
    FPassword.reset();
    connection.RemoveParam(PasswordParam);
}

} // namespace wordclient
