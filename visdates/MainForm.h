#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TForm17;
}

namespace visdates {

// Puts values into a list box: "Datetime Visualizer" appends three date-time values around the
// current time, "TStrings Visualizer" replaces the list with the sample strings.
class TForm17 : public QWidget {
public:
    // Where "now" comes from; tests hand in a fixed one.
    using Clock = std::function<QDateTime()>;

    explicit TForm17(Clock clock = &SystemClock, QWidget* parent = nullptr);
    ~TForm17() override;

private:
    static QDateTime SystemClock() { return QDateTime::currentDateTime(); }

    void Button1Click();
    void Button2Click();
    void WidenToFit();

    std::unique_ptr<Ui::TForm17> FUi;
    Clock FClock;
};

} // namespace visdates
