# Tests of the sysop's display and keyboard backends.

add_executable(keydecode_test ${CMAKE_CURRENT_LIST_DIR}/keydecode_test.cpp)
target_link_libraries(keydecode_test PRIVATE vexplatform GTest::gtest_main)
gtest_discover_tests(keydecode_test)
