find_package(benchmark REQUIRED)
# Each bench/*.cpp is one benchmark program over the whole engine.
file(GLOB ZM_BENCH_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(f IN LISTS ZM_BENCH_FILES)
  get_filename_component(n ${f} NAME_WE)
  add_executable(bench_${n} ${f})
  target_link_libraries(bench_${n} PRIVATE zm_engine benchmark::benchmark benchmark::benchmark_main)
endforeach()
