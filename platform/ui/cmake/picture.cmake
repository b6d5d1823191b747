# Pictures: decoding a file into a bitmap, and the image control that shows one.
project_add_library(ui_picture STATIC
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../TWICImage.cpp ${CMAKE_CURRENT_LIST_DIR}/../TImage.cpp
  LIBS ui Qt6::Widgets)

project_add_test(ui_picture_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/TPictureTest.cpp
  LIBS ui_picture Qt6::Test)
