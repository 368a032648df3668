# Tests of the sysop's display and keyboard backends.

add_executable(keydecode_test ${CMAKE_CURRENT_LIST_DIR}/keydecode_test.cpp)
target_link_libraries(keydecode_test PRIVATE vexshare vexdisplay vexfiles vexpc vexruntime GTest::gtest_main)
gtest_discover_tests(keydecode_test)

# The terminal test: a program that draws into video memory and shows the
# keys it gets, run under tmux.
add_executable(vidshow ${CMAKE_CURRENT_LIST_DIR}/vidshow.cpp)
target_link_libraries(vidshow PRIVATE kitterminal directvideo vexshare vexdisplay vexfiles vexpc vexruntime)
add_test(NAME tmux_display_test
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tmux_display_test.sh $<TARGET_FILE:vidshow>)
set_tests_properties(tmux_display_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

foreach(name display_headless display_curses)
  add_executable(${name}_test ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp)
  target_link_libraries(${name}_test PRIVATE vexshare vexdisplay vexfiles vexpc vexruntime GTest::gtest_main)
  gtest_discover_tests(${name}_test)
endforeach()
# What the terminal shows of the backend's output: libvterm.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
target_link_libraries(display_curses_test PRIVATE PkgConfig::VTERM)
