# viewer_add_test(NAME SOURCES ... LIBS ... [LABELS ...] [GUI])
# One GoogleTest executable registered with CTest. GUI tests run under Xvfb at 96 DPI. The
# server must not reset when its last client goes: tests that kill the only viewer and start
# another would race the reset and find no display.
function(viewer_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  set(labels ${T_LABELS})
  if(T_GUI)
    add_test(NAME ${name}
             COMMAND xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -noreset" $<TARGET_FILE:${name}>)
    list(APPEND labels gui)
    # Real key and pointer events wait on an X server: one GUI test at a time keeps them from
    # starving each other on a small machine.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600
                       ENVIRONMENT "VIEWER_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  if(VIEWER_TSAN)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
                 "TSAN_OPTIONS=halt_on_error=1 suppressions=${PROJECT_SOURCE_DIR}/tests/tsan_suppressions.txt")
  endif()
  if(T_GUI)
    # GTK's font stack keeps process-long caches that LeakSanitizer reports at exit.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
                 "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan_suppressions.txt:fast_unwind_on_malloc=0")
  endif()
endfunction()

# viewer_add_fuzz(NAME SOURCE LIBS ...)
# With VIEWER_FUZZ the target is a libFuzzer binary; otherwise it is a plain program that
# replays the saved corpus in tests/fuzz/corpus/NAME, registered as a test.
function(viewer_add_fuzz name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  if(VIEWER_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_all ${name})
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cc)
    add_test(NAME ${name} COMMAND ${name} ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
    set_tests_properties(${name} PROPERTIES LABELS fuzz-replay)
  endif()
endfunction()

add_custom_target(fuzz_all)
