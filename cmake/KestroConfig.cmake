# One interface target carries the warnings and Qt strictness for our own targets only.
add_library(kestro_common_cfg INTERFACE)
# -Wshadow: INSTANTIATE_TEST_SUITE_P names its own parameter `info`, so a name generator lambda
# names its parameter otherwise (`test`).
target_compile_options(kestro_common_cfg INTERFACE -Wall -Wextra -Wpedantic
    -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual -Wshadow)
if(KESTRO_WERROR)
    target_compile_options(kestro_common_cfg INTERFACE -Werror)
endif()
target_compile_definitions(kestro_common_cfg INTERFACE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING QT_STRICT_ITERATORS)

# What a sanitized program of ours needs in its environment to run: the tests and the programs
# the build runs (the artwork) start with it.
set(KESTRO_SANITIZER_ENVIRONMENT "")
if(KESTRO_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(KESTRO_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    # Every report fails the program that made it, but those inside Qt, which is not built
    # with the sanitizer and so hides its own locking from it: the file says which and why.
    set(KESTRO_SANITIZER_ENVIRONMENT
        "TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
elseif(NOT KESTRO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KESTRO_SANITIZE must be empty, address or thread")
endif()

if(KESTRO_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz targets need clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
