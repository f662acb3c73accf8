# One library per area of the program: every .cpp/.h below src/<area> belongs to it.
# New files are picked up without editing build files.
# An area includes only its own headers and those of the areas it links (directly or through
# them): an include of any other area stops the configuration, so the links say which way
# the areas depend on each other.
function(gp_area name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.qrc)
  set(has_cpp FALSE)
  foreach(s ${srcs})
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(gp_${name} STATIC ${srcs})
    target_include_directories(gp_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(gp_${name} PUBLIC ${A_DEPS})
    target_compile_options(gp_${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  else()
    add_library(gp_${name} INTERFACE)
    target_include_directories(gp_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(gp_${name} INTERFACE ${A_DEPS})
  endif()

  # The areas this one may include: itself and everything below the areas it links.
  set(allowed ${name})
  foreach(d ${A_DEPS})
    if(d MATCHES "^gp_(.+)$")
      get_property(below GLOBAL PROPERTY GP_AREA_REACH_${CMAKE_MATCH_1})
      list(APPEND allowed ${CMAKE_MATCH_1} ${below})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY GP_AREA_REACH_${name} ${allowed})
  set_property(GLOBAL APPEND PROPERTY GP_AREAS ${name})
  get_property(areas GLOBAL PROPERTY GP_AREAS)
  foreach(s ${srcs})
    file(STRINGS ${s} incs REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
    foreach(inc ${incs})
      if(inc MATCHES "\"([a-z_]+)/")
        set(other ${CMAKE_MATCH_1})
        if(NOT other IN_LIST allowed)
          file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${s})
          message(FATAL_ERROR "${rel} includes ${other}/, which the area ${name} does not link "
                              "(it may include: ${allowed})")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# Each tests/<area>/*_test.cpp is its own test program, run under ctest on Qt's offscreen
# platform; a *_wm_test.cpp runs on a private X display with a window manager.
function(gp_tests area)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.h)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    set(exe ${area}_${n})
    add_executable(${exe} ${t} ${helpers})
    target_link_libraries(${exe} PRIVATE gp_test_support ${T_DEPS})
    target_compile_options(${exe} PRIVATE -Wall -Wno-unused-parameter)
    if(n MATCHES "_wm_test$")
      # Focus and keyboard mnemonics as on a desktop: on the private X display with a
      # window manager that the fixture x_session starts (tests/CMakeLists.txt), one
      # program at a time since they share its keyboard focus.
      gtest_discover_tests(${exe}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "GP_X_SESSION=${GP_X_SESSION_DIR}/display"
                   FIXTURES_REQUIRED x_session
                   RESOURCE_LOCK x_display
                   LABELS window_manager
        DISCOVERY_TIMEOUT 60)
    else()
      gtest_discover_tests(${exe}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)
    endif()
  endforeach()
endfunction()
