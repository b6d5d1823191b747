# Date-time formatting and the month calendar.
project_add_library(ui_datetime STATIC
  SOURCES DateTimeFormat.cpp
  LIBS Qt6::Core)

project_add_library(ui_calendar STATIC
  SOURCES TMonthCalendar.cpp
  LIBS Qt6::Widgets ui_datetime)
set_target_properties(ui_calendar PROPERTIES AUTOMOC ON)

project_add_test(ui_dates_tests GUI
  SOURCES tests/DateTimeFormatTest.cpp tests/TMonthCalendarTest.cpp
  LIBS ui_calendar ui_datetime)
