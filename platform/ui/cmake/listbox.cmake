# The list box: one-line items of one height, any number of them at the same cost per item.
project_add_library(ui_listbox STATIC
  SOURCES TListBox.cpp
  LIBS Qt6::Widgets)
set_target_properties(ui_listbox PROPERTIES AUTOMOC ON)

project_add_test(ui_listbox_tests GUI
  SOURCES tests/TListBoxTest.cpp
  LIBS ui_listbox)
