find_package(benchmark REQUIRED)
# Each bench/*.cpp is one benchmark program over the whole engine.
file(GLOB ZM_BENCH_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(f IN LISTS ZM_BENCH_FILES)
  get_filename_component(n ${f} NAME_WE)
  add_executable(bench_${n} ${f})
  target_link_libraries(bench_${n} PRIVATE zm_engine benchmark::benchmark benchmark::benchmark_main)
endforeach()

# The skins benchmark draws the sample skins from the product archive of the sample
# install the build makes.
if(TARGET bench_Skins)
  target_compile_definitions(bench_Skins PRIVATE ZM_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_Skins zm_sample_install)
endif()

# The session benchmarks load the built library from a copy of the sample install, as
# a game does.
foreach(target bench_MenuSession bench_ReferralSession bench_ReferralCatalogue bench_FullFrames bench_Initialize
               bench_ListScreen)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE ZM_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    add_dependencies(${target} zm_sample_install)
  endif()
endforeach()
# The catalogue benchmark runs on installs of 12, 1,000 and 10,000 games.
if(TARGET bench_ReferralCatalogue)
  add_dependencies(bench_ReferralCatalogue zm_catalogue_installs)
endif()

# The drawing and back-buffer benchmarks measure against SDL2 (and the drawing one
# against pixman, the list screen one against cairo) where they are installed (found
# with pkg-config); without them they measure this system and memcpy alone. Nothing
# else links them.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ZM_SDL2 QUIET IMPORTED_TARGET sdl2)
  pkg_check_modules(ZM_PIXMAN QUIET IMPORTED_TARGET pixman-1)
  foreach(target IN ITEMS bench_Drawing bench_BackBuffer)
    if(ZM_SDL2_FOUND AND TARGET ${target})
      target_link_libraries(${target} PRIVATE PkgConfig::ZM_SDL2)
      target_compile_definitions(${target} PRIVATE ZM_BENCH_HAVE_SDL2=1)
    endif()
  endforeach()
  if(ZM_PIXMAN_FOUND AND TARGET bench_Drawing)
    target_link_libraries(bench_Drawing PRIVATE PkgConfig::ZM_PIXMAN)
    target_compile_definitions(bench_Drawing PRIVATE ZM_BENCH_HAVE_PIXMAN=1)
  endif()
  # The folder-change benchmark measures an io_uring ring (liburing) as a peer.
  pkg_check_modules(ZM_LIBURING QUIET IMPORTED_TARGET liburing)
  if(ZM_LIBURING_FOUND AND TARGET bench_FolderChanges)
    target_link_libraries(bench_FolderChanges PRIVATE PkgConfig::ZM_LIBURING)
    target_compile_definitions(bench_FolderChanges PRIVATE ZM_BENCH_HAVE_LIBURING=1)
  endif()
  pkg_check_modules(ZM_CAIRO QUIET IMPORTED_TARGET cairo cairo-ft)
  if(ZM_CAIRO_FOUND AND TARGET bench_ListScreen)
    target_link_libraries(bench_ListScreen PRIVATE PkgConfig::ZM_CAIRO)
    target_compile_definitions(bench_ListScreen PRIVATE ZM_BENCH_HAVE_CAIRO=1 ZM_SAMPLE_FONT="${ZM_SAMPLE_FONT}")
  endif()
endif()
