target_sources(kestro_platform PRIVATE Gdi.cpp WindowSurface.cpp)
