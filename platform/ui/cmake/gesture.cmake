# The gesture stand-in: pan recognition and its inertia in plain C++ (tested without a window), and
# the panel control that feeds it from Qt's touch and mouse events and raises the gesture event.

project_add_library(ui_gesture_core STATIC
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../TPanInertia.cpp ${CMAKE_CURRENT_LIST_DIR}/../TPanRecognizer.cpp)

project_add_library(ui_gesture STATIC
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../TPanel.cpp
  LIBS ui_gesture_core ui Qt6::Widgets)
set_target_properties(ui_gesture PROPERTIES AUTOMOC ON)

project_add_test(ui_gesture_core_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/TPanRecognizerTest.cpp
  LIBS ui_gesture_core)

project_add_test(ui_gesture_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/TPanelTest.cpp
  LIBS ui_gesture Qt6::Test)
