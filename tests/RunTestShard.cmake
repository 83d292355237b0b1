# Runs one shard of a test program: its test rows (each row of a data-driven function, each function without
# data) are dealt out in turn over SHARDS shards, and shard SHARD (0-based) is run. Every shard lists the rows
# afresh, so a row added to the program is run by exactly one shard.
#   cmake -DTEST_PROGRAM=<path> -DSHARD=<n> -DSHARDS=<count> -P RunTestShard.cmake
cmake_minimum_required(VERSION 3.22)

foreach(var TEST_PROGRAM SHARD SHARDS)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "RunTestShard.cmake needs -D${var}=...")
    endif()
endforeach()

execute_process(COMMAND "${TEST_PROGRAM}" -datatags
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${TEST_PROGRAM} -datatags failed: ${listed}")
endif()

# One line per row: "<class> <function> [<row name>]"; a function without rows has one line. A row is run as
# "<function>:<row name>". A row name holding a list separator cannot be passed on: its function is then run
# whole, by the shard its first row falls to.
string(REPLACE ";" "<semicolon>" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(items "")
set(whole "")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_]* ([A-Za-z_][A-Za-z0-9_]*)( (.*))?$")
        continue()
    endif()
    set(fn "${CMAKE_MATCH_1}")
    set(tag "${CMAKE_MATCH_3}")
    if(fn IN_LIST whole)
        continue()
    endif()
    if(tag STREQUAL "")
        list(APPEND items "${fn}")
    elseif(tag MATCHES "<semicolon>")
        list(APPEND whole "${fn}")
        list(APPEND items "${fn}")
    else()
        list(APPEND items "${fn}:${tag}")
    endif()
endforeach()
# A function run whole takes none of its rows one by one.
foreach(fn IN LISTS whole)
    list(FILTER items EXCLUDE REGEX "^${fn}:")
endforeach()
list(LENGTH items count)
if(count EQUAL 0)
    message(FATAL_ERROR "${TEST_PROGRAM} lists no tests")
endif()

set(chosen "")
set(index 0)
foreach(item IN LISTS items)
    math(EXPR shardOfItem "${index} % ${SHARDS}")
    if(shardOfItem EQUAL SHARD)
        list(APPEND chosen "${item}")
    endif()
    math(EXPR index "${index} + 1")
endforeach()
if(NOT chosen)
    message(STATUS "No test falls to shard ${SHARD} of ${SHARDS}")
    return()
endif()
execute_process(COMMAND "${TEST_PROGRAM}" ${chosen} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_PROGRAM} (shard ${SHARD} of ${SHARDS}) failed: ${result}")
endif()
