target_sources(kestro_platform PRIVATE Gdi.cpp WindowSurface.cpp)
# The pixel loops are vectorised only under the full cost model (the default at -O2 takes only
# the cheapest loops).
set_source_files_properties(Gdi.cpp TARGET_DIRECTORY kestro_platform PROPERTIES
                            COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=dynamic>")
