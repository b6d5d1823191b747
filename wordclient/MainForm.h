#pragma once

#include "platform/remoting/TSQLConnection.h"
#include "wordclient/TSignInPrompt.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TForm1;
}

namespace wordclient {

class TBusyWindow;

// The client's window: a text, a stop count and a button. A click sends the text to the string
// service's ReverseWordsInStream, lists every word pair the server reports while it runs, stops the
// server once the stop count is reached, puts the answer in place of the text and tells how many
// words were reported. With a user name among the connection's parameters, the first click asks
// for the password (TSignInPrompt); cancelling it runs nothing.
class TForm1 : public QWidget {
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Opened for the length of a click. No host or port is set, so the driver's defaults apply
    // (this machine, port 211) unless the program is told otherwise.
    remoting::TSQLConnection DsConnection;

private:
    class TReverseWordsClosure;

    void Button1Click();
    void ReverseWords();
    // A close asked for while a run lasted is carried out once the click is over.
    void CloseIfAsked();

    std::unique_ptr<Ui::TForm1> FUi;
    TBusyWindow* FBusy { nullptr }; // while the server runs
    bool FCloseAsked { false };
    TSignInPrompt FSignIn;
};

} // namespace wordclient
