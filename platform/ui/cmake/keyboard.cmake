# The program's active keyboard layout and the on-screen keyboard that follows it.
project_add_library(ui_keyboard STATIC
  SOURCES
    KeyboardLayout.cpp
    TKeyLayout.cpp
    TTouchKeyboard.cpp
  LIBS Qt6::Widgets ui_canvas rtl)
set_target_properties(ui_keyboard PROPERTIES AUTOMOC ON)

project_add_test(ui_keyboard_tests GUI
  SOURCES tests/TTouchKeyboardTest.cpp
  LIBS ui_keyboard)
