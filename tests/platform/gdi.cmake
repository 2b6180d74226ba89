kestro_add_test(gdi_tests SOURCES GdiTest.cpp DrawTextPinTest.cpp WindowSurfaceTest.cpp PixelTurnTest.cpp
    LIBS kestro_platform)
