# One video frame from the receive queue to the painted window, against a bare decode.
kestro_add_bench(frame_draw_bench FrameDrawBench.cpp)
target_link_libraries(frame_draw_bench PRIVATE PkgConfig::TURBOJPEG kestro_widgets
                      kestro_demo)
target_compile_definitions(frame_draw_bench PRIVATE
                           KESTRO_BENCH_FRAMES="${CMAKE_CURRENT_SOURCE_DIR}/frames")
