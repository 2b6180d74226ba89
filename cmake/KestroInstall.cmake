# Where `cmake --install` puts things, relative to the prefix, as on any Linux desktop.
set(KESTRO_INSTALL_PROGRAM_DIR bin)
set(KESTRO_INSTALL_DATA_DIR share/pocketkestro-c)
# The desktop's name for the program: its .desktop file, icon and metainfo all carry it.
set(KESTRO_DESKTOP_ID example.tarnwick.pocketkestro_c)
# The program finds its data from its own folder, wherever the prefix is.
file(RELATIVE_PATH KESTRO_DATA_FROM_PROGRAMS /prefix/${KESTRO_INSTALL_PROGRAM_DIR}
     /prefix/${KESTRO_INSTALL_DATA_DIR})
