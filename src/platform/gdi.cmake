target_sources(kestro_platform PRIVATE Gdi.cpp TextLines.cpp WindowSurface.cpp)
