target_sources(kestro_platform PRIVATE
    Gdi.cpp
    GdiShapes.cpp
    GdiBlit.cpp
    GdiDib.cpp
    TextLines.cpp
    TextLinesRedraw.cpp
    WindowSurface.cpp)
