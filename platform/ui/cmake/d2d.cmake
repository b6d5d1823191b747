# The geometry of the 2-D drawing layer: matrices, points and the rectangle geometry. Plain C++, so
# the item logic built on it is tested without a window.
project_add_library(ui_d2d STATIC
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../D2DMatrix.cpp ${CMAKE_CURRENT_LIST_DIR}/../TRectangleGeometry.cpp)

project_add_test(ui_d2d_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/D2DMatrixTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../tests/TRectangleGeometryTest.cpp
  LIBS ui_d2d)
