#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TForm5;
}

namespace tessaly {

// The date log: "Select Date" writes the day picked in the month calendar to the label and adds it
// to the log below the calendar; "Clear Dates" empties the log.
class TForm5 : public QWidget {
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

private:
    void Button1Click();
    void Button2Click();

    std::unique_ptr<Ui::TForm5> FUi;
};

} // namespace tessaly
