# Drawing transformed pictures on the canvas's render targets: bitmaps made from decoded pictures,
# the transform, rectangle fills with a brush's opacity, and the drawing-state block.
project_add_library(ui_d2d_draw STATIC
  SOURCES ID2D1Bitmap.cpp D2DDrawing.cpp
  LIBS ui_canvas ui_d2d Qt6::Gui)

project_add_test(ui_d2d_draw_tests GUI
  SOURCES tests/D2DDrawingTest.cpp
  LIBS ui_d2d_draw)
