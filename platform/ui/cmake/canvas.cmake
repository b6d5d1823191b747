# The Direct2D-style canvas on QPainter: colours, render targets, brushes and TDirect2DCanvas.
project_add_library(ui_canvas STATIC
  SOURCES
    TColor.cpp
    ID2D1GradientStopCollection.cpp
    ID2D1RadialGradientBrush.cpp
    ID2D1RenderTarget.cpp
    ID2D1HwndRenderTarget.cpp
    TImageRenderTarget.cpp
    TGradientSpriteCache.cpp
    TDirect2DCanvas.cpp
    TBandRenderer.cpp
  LIBS Qt6::Widgets rtl Threads::Threads)

project_add_test(ui_canvas_tests GUI
  SOURCES tests/TDirect2DCanvasTest.cpp tests/TBandRendererTest.cpp
  LIBS ui_canvas)
