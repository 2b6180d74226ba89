# One library per folder of src/, each linking only the layers below it. Two checks hold the
# layers apart, both run by every build:
#   - the includes: a source may include headers of its own folder and of the folders of the
#     layers it links (directly or through them), nothing else; and each layer it names in LINKS
#     has a header included somewhere in it, so that no link is declared that is not used;
#   - the symbols: the library, linked whole into a shared object with only the layers below
#     and -Wl,--no-undefined, leaves nothing undefined (a call upward, theApp included, fails).

set(KESTRO_LAYER_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckLayerIncludes.cmake)
set(KESTRO_EMPTY_SOURCE ${CMAKE_CURRENT_LIST_DIR}/Empty.cpp)

# kestro_add_layer(<name> FOLDER <folder under src> [LINKS <lower layers>] [QT <Qt targets>]
#                  [EXCLUDE <files of the folder that belong to a program, not the layer>])
# makes the static library kestro_<name>; the folder's CMakeLists.txt adds its sources.
function(kestro_add_layer name)
    cmake_parse_arguments(L "" "FOLDER" "LINKS;QT;EXCLUDE" ${ARGN})
    set(target kestro_${name})
    add_library(${target} STATIC)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    set(allowed ${L_FOLDER})
    set(linked "")
    foreach(lower IN LISTS L_LINKS)
        if(NOT TARGET kestro_${lower})
            message(FATAL_ERROR "Layer ${name} links ${lower}, which is not below it")
        endif()
        get_property(lowerAllowed GLOBAL PROPERTY KESTRO_LAYER_FOLDERS_${lower})
        list(APPEND allowed ${lowerAllowed})
        get_property(lowerFolder GLOBAL PROPERTY KESTRO_LAYER_FOLDER_${lower})
        list(APPEND linked ${lowerFolder})
        target_link_libraries(${target} PUBLIC kestro_${lower})
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    set_property(GLOBAL PROPERTY KESTRO_LAYER_FOLDERS_${name} ${allowed})
    set_property(GLOBAL PROPERTY KESTRO_LAYER_FOLDER_${name} ${L_FOLDER})
    target_link_libraries(${target} PUBLIC ${L_QT} PRIVATE kestro_common_cfg)

    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${L_FOLDER}/*.h
         ${PROJECT_SOURCE_DIR}/src/${L_FOLDER}/*.cpp)
    foreach(excluded IN LISTS L_EXCLUDE)
        list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/src/${L_FOLDER}/${excluded})
    endforeach()
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layer-${name}.checked)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} "-DLAYER=${name}" "-DALLOWED=${allowed}" "-DLINKED=${linked}"
                "-DSOURCES=${sources}"
                -P ${KESTRO_LAYER_CHECK_SCRIPT}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${sources} ${KESTRO_LAYER_CHECK_SCRIPT}
        COMMENT "Checking the includes of src/${L_FOLDER}"
        VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)

    # Sanitizer runtimes leave their own symbols undefined in shared objects.
    if(KESTRO_SANITIZE STREQUAL "" AND NOT KESTRO_BUILD_FUZZ)
        add_library(${target}_boundary SHARED ${KESTRO_EMPTY_SOURCE})
        target_link_libraries(${target}_boundary PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
        target_link_options(${target}_boundary PRIVATE -Wl,--no-undefined)
    endif()
endfunction()
