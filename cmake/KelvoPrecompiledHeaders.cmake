# Precompiled framework headers.
#
# Nearly every one of our sources includes the framework's module headers, whose parsing is most of a test file's
# compile time. Each group of targets that compiles them with the same definitions and options shares one
# precompiled copy: the shared code has its own, the test programs that link it share one, the tools and host tests
# that link the host kit share one. The framework's module sources set up the module headers with settings of their
# own and take none. Targets whose sources are few or spend their time in code generation (the host kit, the fuzz
# targets, the benchmarks) measured no faster with one and go without.
#
# A precompiled header the compiler cannot use is an error (gcc's -Werror=invalid-pch; clang refuses it anyway), so a
# mismatch shows rather than slowing the build down silently.

option(KELVO_PRECOMPILE_HEADERS "Precompile the framework's headers for our targets" ON)

set(KELVO_FRAMEWORK_HEADERS <juce_audio_processors/juce_audio_processors.h>)

# ccache stores builds that use a precompiled header only with this sloppiness.
if(KELVO_PRECOMPILE_HEADERS AND CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
endif()

# kelvo_precompile_headers(target HEADERS header...) makes the target's own precompiled copy of the headers (C++
# sources only); kelvo_precompile_headers(target REUSE_FROM other) takes other's, which must compile with the same
# definitions and options.
function(kelvo_precompile_headers target)
    cmake_parse_arguments(arg "" "REUSE_FROM" "HEADERS" ${ARGN})
    if(NOT KELVO_PRECOMPILE_HEADERS)
        return()
    endif()
    # Options for our sources only: the framework's keep the command lines they had, and with them their cached
    # objects.
    get_target_property(sources ${target} SOURCES)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set_property(SOURCE ${sources} APPEND PROPERTY COMPILE_OPTIONS -Werror=invalid-pch)
    endif()
    if(arg_REUSE_FROM)
        # the other target may be made in a directory added later
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\"
            CALL target_precompile_headers ${target} REUSE_FROM ${arg_REUSE_FROM})")
        return()
    endif()
    set(headers)
    foreach(header IN LISTS arg_HEADERS)
        string(REPLACE ">" "$<ANGLE-R>" header "${header}")
        list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
    # clang's precompiled header must not carry the time of the header it was made from, which is written anew in
    # every build tree: a copy from the cache would be refused.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx.cxx APPEND PROPERTY
            COMPILE_OPTIONS -Xclang -fno-pch-timestamp)
    endif()
endfunction()

# The framework's module sources in the calling directory's targets compile without one.
function(kelvo_framework_sources_without_precompiled_headers)
    file(GLOB sources ${JUCE_MODULES_DIR}/*/*.cpp ${JUCE_MODULES_DIR}/*/*.mm)
    set_source_files_properties(${sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
