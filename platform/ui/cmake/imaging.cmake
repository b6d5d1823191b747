# Picture files: the JPEG files of a folder, decoding frame 0 of a file in premultiplied 32-bit
# BGRA, and the Fant area-averaging scaler.
project_add_library(ui_imaging STATIC
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../TImageDecoder.cpp ${CMAKE_CURRENT_LIST_DIR}/../JpegDecoding.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../JpegFolder.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../FantScaler.cpp
  LIBS Qt6::Gui JPEG::JPEG rtl)

project_add_test(ui_imaging_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/FantScalerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../tests/TImageDecoderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../tests/JpegFolderTest.cpp
  LIBS ui_imaging)
