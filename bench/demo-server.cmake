# The demo server's picture production (render + encode). Included from bench/CMakeLists.txt.
kestro_add_bench(demo_server_bench DemoServerBench.cpp)
target_link_libraries(demo_server_bench PRIVATE kestro_demo kestro_models)
kestro_add_bench(end_to_end_bench EndToEndBench.cpp)
target_link_libraries(end_to_end_bench PRIVATE kestro_demo kestro_models PkgConfig::TURBOJPEG)
