# The demo server's picture production (render + encode). Included from bench/CMakeLists.txt.
kestro_add_bench(demo_server_bench DemoServerBench.cpp)
target_link_libraries(demo_server_bench PRIVATE kestro_demo kestro_models)
# The whole client against a replay of the demo server's picture from a server of its own thread.
kestro_add_bench(end_to_end_bench EndToEndBench.cpp ${PROJECT_SOURCE_DIR}/tests/support/ScriptedServer.cpp)
target_include_directories(end_to_end_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(end_to_end_bench PRIVATE kestro_widgets PkgConfig::TURBOJPEG)
target_compile_definitions(end_to_end_bench PRIVATE
                           KESTRO_BENCH_FRAMES="${CMAKE_CURRENT_SOURCE_DIR}/frames")
