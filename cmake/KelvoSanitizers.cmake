# Sanitizer builds for CI: KELVO_SANITIZE=address (ASan + UBSan) or thread (TSan).
#
# The flags go on every target of the tree (JUCE's module sources compile inside our targets, so the
# framework is instrumented too), which keeps the test hosts, the tests, the fuzzers and the bundle on
# one runtime. Clang is expected (Debian's clang-14 with libclang-rt-14-dev).
#
# address: the runtime is the shared libclang_rt.asan, found through an rpath, so that the .vst3 module
#          (linked with --no-undefined by JUCE) resolves it and any host, instrumented or not, can load it.
# thread:  clang 14's shared TSan runtime crashes at start-up here, so executables carry the static
#          runtime and export it; the module leaves the TSan symbols to the host that loads it.

if(KELVO_SANITIZE STREQUAL "address" OR KELVO_SANITIZE STREQUAL "thread")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(WARNING "KELVO_SANITIZE is meant for clang (CC=clang-14 CXX=clang++-14); got ${CMAKE_CXX_COMPILER_ID}")
    endif()
    execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
        OUTPUT_VARIABLE kelvo_asan_runtime
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(KELVO_SANITIZER_RUNTIME_DIR "${kelvo_asan_runtime}" DIRECTORY)
    add_compile_options(-fno-omit-frame-pointer -gline-tables-only)
    # The warnings gate is the gcc build; clang's extra C++ diagnostics stay visible here without failing it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-Wno-error=unused-const-variable)
    endif()
endif()

if(KELVO_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined -shared-libasan "-Wl,-rpath,${KELVO_SANITIZER_RUNTIME_DIR}")
elseif(KELVO_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread)
    # tests that count allocations replace operator new, which the static runtime defines as well;
    # the test's own definition comes first and calls malloc, which TSan still intercepts
    add_link_options(-fsanitize=thread -Wl,--allow-multiple-definition)
elseif(NOT KELVO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "Unknown KELVO_SANITIZE value '${KELVO_SANITIZE}'")
endif()

# libFuzzer drivers (fuzz/), normally together with KELVO_SANITIZE=address so that the same build runs the unit
# tests and the fuzzers.
option(KELVO_BUILD_FUZZ "Build the libFuzzer drivers (clang only)" OFF)
if(KELVO_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "KELVO_BUILD_FUZZ needs clang (CC=clang-14 CXX=clang++-14)")
    endif()
endif()

# Coverage instrumentation for libFuzzer, on what the fuzzers run: the shared code (with the framework's modules
# compiled into it) and the fuzz targets. The tests and the host kit need none.
function(kelvo_fuzz_coverage target)
    if(KELVO_BUILD_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# Kept for the targets that name it; the tree-wide flags above already cover them.
function(kelvo_apply_sanitizers target)
    get_target_property(type ${target} TYPE)
    if(KELVO_SANITIZE STREQUAL "thread" AND (type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY"))
        target_link_options(${target} PRIVATE "-Wl,-z,undefs")
    endif()
endfunction()
