# Project-wide compiler settings: warnings for every target, optional sanitizers, and how
# the programs link their C++ runtime.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Woverloaded-virtual -Wdouble-promotion
                    -Wformat=2 -Wimplicit-fallthrough)
# A profile or a curve holds 100 000 entries (800 KB): no stack frame may hold one, since the
# page's stack is 5 MB and a tool's worker threads have 8 MB. Frames beyond 768 KB are
# reported, so that such a record on the stack is found when it is built (a frame may still
# hold a screen or two, 300 KB each).
add_compile_options(-Wframe-larger-than=786432)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports false -Wrestrict overlaps inside std::string at -O3 (its bug 105329).
    add_compile_options(-Wno-restrict)
endif()
if(KORVELAN_WERROR)
    add_compile_options(-Werror)
endif()
# A real converted to a narrower type beyond its range is undefined as well; the sanitizers'
# "undefined" group does not check it on its own.
if(KORVELAN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(KORVELAN_FUZZ)
    # Every library is instrumented for coverage; only the fuzz targets link the fuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
                        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# korvelan_program(target [STATIC_PNG]): a program that users start. It links the C++
# runtime in: mapping libstdc++ and binding its symbols at every start costs about a
# millisecond, more than the rest of a headless start. Not with the sanitizers, whose
# runtimes expect the shared one. With STATIC_PNG (and the same option) libpng and zlib are
# linked in as well (png/CMakeLists.txt).
option(KORVELAN_STATIC_LIBS
       "Link the C++ runtime, libpng and zlib into the programs (a faster start)" ON)
function(korvelan_program target)
    cmake_parse_arguments(ARG "STATIC_PNG" "" "" ${ARGN})
    if(KORVELAN_STATIC_LIBS AND NOT KORVELAN_SANITIZE AND NOT KORVELAN_FUZZ)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
        if(ARG_STATIC_PNG)
            set_target_properties(${target} PROPERTIES KORVELAN_STATIC_PNG ON)
        endif()
    endif()
endfunction()
