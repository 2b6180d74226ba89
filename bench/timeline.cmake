# The archive timeline's drawing, against one frame of the demo server's picture. Included from
# bench/CMakeLists.txt.
kestro_add_bench(timeline_bench TimelineBench.cpp)
target_link_libraries(timeline_bench PRIVATE kestro_demo)
