# Each engine area is a folder of sources with its tests in tests/.
# An area becomes the static library VodudAde_<Area>, and its tests the
# executable <Area>Tests, registered with ctest. Sources are globbed so a
# new file needs no edit here.
function(vodudade_area AREA)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;TEST_LIBS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${AREA}")
  if(NOT EXISTS "${dir}")
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  set(target VodudAde_${AREA})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Gui ${ARG_LIBS})
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET VodudAde_${dep})
      target_link_libraries(${target} PUBLIC VodudAde_${dep})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VODUDADE_AREAS ${target})

  if(TAGSMITH_BUILD_TESTS)
    file(GLOB test_sources CONFIGURE_DEPENDS "${dir}/tests/*.cpp" "${dir}/tests/*.h")
    if(test_sources)
      add_executable(${AREA}Tests ${test_sources})
      target_link_libraries(${AREA}Tests PRIVATE ${target} VodudAde_TestSupport GTest::gtest ${ARG_TEST_LIBS})
      target_compile_definitions(${AREA}Tests PRIVATE
        TEST_DATA_DIR="${dir}/tests/data"
        SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
      gtest_discover_tests(${AREA}Tests
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endif()
endfunction()
