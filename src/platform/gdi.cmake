target_sources(kestro_platform PRIVATE
    Gdi.cpp
    GdiShapes.cpp
    GdiBlit.cpp
    GdiDib.cpp
    PixelTurn.cpp
    TextLines.cpp
    TextLinesRedraw.cpp
    WindowSurface.cpp)
