#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TForm17;
}

namespace vislist {

// A list box and a button that empties it.
class TForm17 : public QWidget {
public:
    explicit TForm17(QWidget* parent = nullptr);
    ~TForm17() override;

private:
    void Button1Click();

    std::unique_ptr<Ui::TForm17> FUi;
};

} // namespace vislist
