# One video frame from the receive queue to the window surface, against a bare decode.
kestro_add_bench(frame_draw_bench FrameDrawBench.cpp)
target_link_libraries(frame_draw_bench PRIVATE PkgConfig::TURBOJPEG kestro_platform_widgets)
