# kelvo_test_programs: what `make test` builds outside CI, which is the whole default build but the benchmarks and
# the artwork generator (no test runs them, and `make run` needs neither). CI's `make test` and `make build` still
# build everything, so the benchmarks keep compiling.
set(KELVO_NOT_FOR_TESTS kelvo_bench kelvo_host_render_bench kelvo_artwork)

function(kelvo_default_build_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(excluded DIRECTORY ${dir} PROPERTY EXCLUDE_FROM_ALL)
    set(found)
    if(NOT excluded)
        foreach(target IN LISTS targets)
            get_target_property(skip ${target} EXCLUDE_FROM_ALL)
            get_target_property(type ${target} TYPE)
            if(NOT skip AND NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT target IN_LIST KELVO_NOT_FOR_TESTS)
                list(APPEND found ${target})
            endif()
        endforeach()
    endif()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        kelvo_default_build_targets(${subdir} more)
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(kelvo_add_test_programs_target)
    kelvo_default_build_targets(${CMAKE_SOURCE_DIR} targets)
    add_custom_target(kelvo_test_programs)
    add_dependencies(kelvo_test_programs ${targets})
endfunction()

# Made once every directory has added its targets.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kelvo_add_test_programs_target)
