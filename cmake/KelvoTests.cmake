# GoogleTest programs under ctest: a few entries per program, each running many cases in one process, rather than
# one process per case. A process start loads the program and initialises the framework, which costs more than
# most cases, the more so under qemu, the sanitizers and Wine.
#
# kelvo_add_gtest(target [NAME name] [SHARDS n] [FILTER gtest-filter] [ALONE suite...] [PROPERTIES ...])
#   NAME/0 .. NAME/n-1  GoogleTest's own shards (GTEST_TOTAL_SHARDS) of the cases FILTER selects; n defaults to 1
#   NAME/<suite>        a suite named in ALONE, in an entry of its own that starts before the shards: a case long
#                       enough to hold one core while the other runs out of work
# KELVO_TEST_EXCLUDE (a GoogleTest pattern list) leaves those cases out of every entry of the tree.
# A case that fails or crashes is named in its entry's output: GoogleTest flushes each "[ RUN      ]" line.

set(KELVO_TEST_EXCLUDE "" CACHE STRING "GoogleTest patterns (a:b) of cases no test program of this tree runs")

# Above the shards' own COST, below the soaks'.
set(KELVO_ALONE_COST 1000)

# Joins the non-empty pattern lists given as ':' lists.
function(kelvo_join_patterns out)
    set(joined "")
    foreach(part IN LISTS ARGN)
        if(part AND joined)
            string(APPEND joined ":${part}")
        elseif(part)
            set(joined "${part}")
        endif()
    endforeach()
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# Adds one ctest entry running `target` with the cases `positive` minus `negative` selects.
function(kelvo_add_gtest_entry entry target positive negative)
    set(filter "${positive}")
    if(negative)
        string(APPEND filter "-${negative}")
    endif()
    set(filter_arg)
    if(filter)
        set(filter_arg "--gtest_filter=${filter}")
    endif()
    if(WIN32)
        # Wine's exit code does not show a crash: the wrapper checks GoogleTest's summary.
        add_test(NAME ${entry} COMMAND bash ${KELVO_WINE_RUN} --gtest $<TARGET_FILE:${target}> ${filter_arg})
    else()
        add_test(NAME ${entry} COMMAND ${target} ${filter_arg})
    endif()
endfunction()

function(kelvo_add_gtest target)
    cmake_parse_arguments(arg "" "NAME;SHARDS;FILTER" "ALONE;PROPERTIES" ${ARGN})
    if(NOT arg_NAME)
        set(arg_NAME ${target})
    endif()
    if(NOT arg_SHARDS)
        set(arg_SHARDS 1)
    endif()
    # GoogleTest reads "positive-negative"; the first '-' divides them.
    set(positive "${arg_FILTER}")
    set(negative "")
    string(FIND "${arg_FILTER}" "-" dash)
    if(dash GREATER_EQUAL 0)
        string(SUBSTRING "${arg_FILTER}" 0 ${dash} positive)
        math(EXPR after "${dash} + 1")
        string(SUBSTRING "${arg_FILTER}" ${after} -1 negative)
    endif()
    if(arg_ALONE AND positive)
        message(FATAL_ERROR "kelvo_add_gtest(${target}): ALONE takes suites out of a program's whole list only")
    endif()
    set(environment)
    if(WIN32)
        set(environment "WINEPREFIX=${KELVO_WINE_PREFIX};")
    endif()

    set(alone_patterns "")
    foreach(suite IN LISTS arg_ALONE)
        kelvo_join_patterns(alone_patterns "${alone_patterns}" "${suite}.*")
        kelvo_join_patterns(alone_negative "${negative}" "${KELVO_TEST_EXCLUDE}")
        kelvo_add_gtest_entry(${arg_NAME}/${suite} ${target} "${suite}.*" "${alone_negative}")
        set_tests_properties(${arg_NAME}/${suite} PROPERTIES ${arg_PROPERTIES})
        set_tests_properties(${arg_NAME}/${suite} PROPERTIES COST ${KELVO_ALONE_COST})
        if(environment)
            set_tests_properties(${arg_NAME}/${suite} PROPERTIES ENVIRONMENT "${environment}")
        endif()
    endforeach()

    kelvo_join_patterns(shard_negative "${negative}" "${alone_patterns}" "${KELVO_TEST_EXCLUDE}")
    math(EXPR last "${arg_SHARDS} - 1")
    foreach(index RANGE 0 ${last})
        kelvo_add_gtest_entry(${arg_NAME}/${index} ${target} "${positive}" "${shard_negative}")
        set_tests_properties(${arg_NAME}/${index} PROPERTIES
            ENVIRONMENT "${environment}GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index}"
            ${arg_PROPERTIES})
    endforeach()
endfunction()
