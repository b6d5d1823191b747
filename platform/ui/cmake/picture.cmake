# Pictures: the picture object that decodes a file, and the image control that shows one.
project_add_library(ui_picture STATIC
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../TWICImage.cpp ${CMAKE_CURRENT_LIST_DIR}/../TImage.cpp
  LIBS ui_imaging ui Qt6::Widgets)

project_add_test(ui_picture_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/TImageTest.cpp
  LIBS ui_picture Qt6::Test)
