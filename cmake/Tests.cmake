find_package(GTest REQUIRED)
find_package(PNG REQUIRED)
include(GoogleTest)

# zm_discover_tests(TARGET [FOLDER dir] [gtest_discover_tests options] [PROPERTIES ...]):
# the ctest names of the program of a tests/ folder (the calling one unless FOLDER
# names it) start with that folder, dotted (windows.ListBox.TypeAheadFindsTheNextRow,
# platform.wininet.InternetTransfer...), and the dotted folder is their label, so
# ctest -L graphics takes graphics.frames, graphics.text and the rest.
function(zm_discover_tests target)
  cmake_parse_arguments(ZM "" "FOLDER" "PROPERTIES" ${ARGN})
  if(NOT ZM_FOLDER)
    set(ZM_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${ZM_FOLDER})
  string(REPLACE "/" "." dotted "${folder}")
  gtest_discover_tests(${target} TEST_PREFIX "${dotted}." ${ZM_UNPARSED_ARGUMENTS}
                       PROPERTIES ${ZM_PROPERTIES} LABELS ${dotted})
endfunction()

# One test program per folder of tests/ that holds *Test.cpp files; each links the
# whole engine and the shared test support (sink fixture, temporary folders).
file(GLOB_RECURSE ZM_TEST_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*Test.cpp)
set(ZM_TEST_DIRS "")
foreach(f IN LISTS ZM_TEST_FILES)
  get_filename_component(d ${f} DIRECTORY)
  list(APPEND ZM_TEST_DIRS ${d})
endforeach()
list(REMOVE_DUPLICATES ZM_TEST_DIRS)
# A test folder with a CMakeLists.txt of its own builds its own program.
set(ZM_OWN_TEST_DIRS "")
foreach(d IN LISTS ZM_TEST_DIRS)
  if(EXISTS ${d}/CMakeLists.txt)
    list(APPEND ZM_OWN_TEST_DIRS ${d})
  endif()
endforeach()
if(ZM_OWN_TEST_DIRS)
  list(REMOVE_ITEM ZM_TEST_DIRS ${ZM_OWN_TEST_DIRS})
endif()

# A locale with a decimal comma, so tests can prove that number text ignores it.
set(ZM_TEST_LOCALES ${CMAKE_BINARY_DIR}/locales)
find_program(ZM_LOCALEDEF localedef)
if(ZM_LOCALEDEF AND NOT EXISTS ${ZM_TEST_LOCALES}/de_DE.UTF-8)
  file(MAKE_DIRECTORY ${ZM_TEST_LOCALES})
  execute_process(COMMAND ${ZM_LOCALEDEF} -i de_DE -f UTF-8 ${ZM_TEST_LOCALES}/de_DE.UTF-8
                  OUTPUT_QUIET ERROR_QUIET)
endif()

# Drawing tests write PNG pictures of what they drew (tests/support/PngWriter.h).
find_package(PNG REQUIRED)

file(GLOB ZM_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(zm_test_support OBJECT ${ZM_TEST_SUPPORT})
target_link_libraries(zm_test_support PUBLIC GTest::gtest PNG::PNG)
target_compile_definitions(zm_test_support PRIVATE ZM_TEST_PICTURE_DIR="${CMAKE_BINARY_DIR}/test-pictures")
target_include_directories(zm_test_support PUBLIC ${CMAKE_SOURCE_DIR} $<TARGET_PROPERTY:zm_engine,INTERFACE_INCLUDE_DIRECTORIES>)

foreach(d IN LISTS ZM_TEST_DIRS)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${d})
  string(REPLACE "/" "_" name "zm_tests_${rel}")
  file(GLOB srcs CONFIGURE_DEPENDS ${d}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE zm_engine zm_test_support GTest::gmock)
  target_compile_definitions(${name} PRIVATE ZM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZM_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Modules loaded at run time must be built before the tests that load them.
  foreach(module IN LISTS ZM_RUNTIME_MODULES)
    add_dependencies(${name} ${module})
  endforeach()
  zm_discover_tests(${name} FOLDER ${d} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT "LOCPATH=${ZM_TEST_LOCALES}")
endforeach()

foreach(d IN LISTS ZM_OWN_TEST_DIRS)
  add_subdirectory(${d})
endforeach()

# The install, from the outside (a script, no test program).
add_subdirectory(${CMAKE_SOURCE_DIR}/tests/install ${CMAKE_BINARY_DIR}/tests/install)
