# cmake -DCXX=<g++> -DSOURCE_DIR=<root> -P BaselineCallerRefused.cmake
#
# The AVX lane steps refuse a caller built for no instruction set (GCC checks their builtins where they land):
# the probe must fail to compile, naming each step's instruction, and must compile with every function built
# for its instruction set, so the refusals are the instruction set's and nothing else's.
set(probe ${CMAKE_CURRENT_LIST_DIR}/BaselineCallerProbe.cpp)
set(flags -std=c++17 -O2 -Wall -Wextra -Werror -ffp-contract=off -I${SOURCE_DIR} -S -o /dev/null)

execute_process(COMMAND ${CXX} ${flags} -DPROBE_TARGETED ${probe} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the probe built for its instruction sets does not compile:\n${errors}")
endif()

# -Wpsabi only says that wide vectors in a function of no target pass differently; the refusals are errors.
execute_process(COMMAND ${CXX} ${flags} -Wno-psabi ${probe} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0)
    message(FATAL_ERROR "plain functions compiled calls of AVX code")
endif()
foreach(step maxps256 minps256 gathersiv8sf gathersiv16sf insertf64x4_mask scattersiv16sf)
    if(NOT errors MATCHES "__builtin_ia32_${step}[^\n]* needs isa option")
        message(FATAL_ERROR "no refusal of ${step} in a plain function:\n${errors}")
    endif()
endforeach()
message(STATUS "every AVX lane step refused a plain caller")
