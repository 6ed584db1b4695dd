include(GenerateExportHeader)

# Warnings on for our own targets.
function(subckt_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()

# add_subckt_test(name SOURCES a.cpp ... [LIBS lib ...] [DATA dir])
# One QtTest executable, run offscreen by CTest. Each test gets its own output
# folder, so the library folder beside it ("SubCircuits") is its own.
function(add_subckt_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets Qt6::Xml ${T_LIBS})
    subckt_warnings(${name})
    set(dir ${CMAKE_BINARY_DIR}/bin/tests/${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${dir})
    set(environment "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;SUBCKT_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(SUBCKT_SANITIZE)
        # UBSan only prints by default: any undefined behaviour must fail the
        # test, as a leak or a bad access does.
        list(APPEND environment "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1" "ASAN_OPTIONS=detect_leaks=1")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 600)
endfunction()
