# The engine is one object library: every translation unit is linked wherever the
# engine is used, so classes that register themselves from static initialisers are
# never dropped by the linker.
set(ZM_ENGINE_DIRS runtime objects graphics blit windows forms interface platform)
set(ZM_ENGINE_SOURCES "")
foreach(dir IN LISTS ZM_ENGINE_DIRS)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND ZM_ENGINE_SOURCES ${found})
endforeach()
# Linking zm_engine directly (target_link_libraries) puts its objects into the
# consumer; never wrap it in a static library.
# Separate modules with their own CMakeLists are not part of the engine.
list(FILTER ZM_ENGINE_SOURCES EXCLUDE REGEX "/platform/wininet/")

find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

add_library(zm_engine OBJECT ${ZM_ENGINE_SOURCES})
target_include_directories(zm_engine PUBLIC ${CMAKE_SOURCE_DIR})
set_target_properties(zm_engine PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(zm_engine PUBLIC ZLIB::ZLIB JPEG::JPEG Freetype::Freetype PkgConfig::SODIUM Threads::Threads ${CMAKE_DL_LIBS})

# The starter product data (sample/CMakeLists.txt) in the build tree, where an install
# has it below the prefix (share/ZelmorantMolvix), so zm-pack finds it from bin/ in both.
set(ZM_STARTER_DATA_DIR ${CMAKE_BINARY_DIR}/share/ZelmorantMolvix)

# Modules append their shared-library targets to ZM_RUNTIME_MODULES (PARENT_SCOPE)
# so that tests which dlopen them depend on them.
set(ZM_RUNTIME_MODULES "")
foreach(module platform/wininet interface host sample)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${module}/CMakeLists.txt)
    add_subdirectory(${module})
  endif()
endforeach()
