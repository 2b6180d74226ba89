kestro_add_bench(gdi_bench GdiBench.cpp)
