# Anchors: controls that keep their distances to the form's edges when it is resized.
project_add_library(ui_anchors STATIC
  SOURCES AnchorGeometry.cpp TAnchors.cpp
  LIBS Qt6::Widgets rtl)

project_add_test(ui_anchors_tests GUI
  SOURCES tests/AnchorGeometryTest.cpp tests/TAnchorsTest.cpp
  LIBS ui_anchors)
