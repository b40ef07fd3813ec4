# Build conventions shared by every target of the suite.

add_compile_options(
  $<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>
  $<$<COMPILE_LANGUAGE:C>:-Wall> $<$<COMPILE_LANGUAGE:C>:-Wextra>)

if(SANITIZE STREQUAL "thread")
  # Data races of the streaming code; only the Qt-free tests are built,
  # since Qt itself is not built for the thread sanitizer.
  set(VELORAN_TSAN ON)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(VELORAN_DISCOVERY_TIMEOUT 600)
elseif(SANITIZE)
  # vptr is left out: components are loaded with RTLD_LOCAL and hidden
  # visibility, so their type_info objects are private on purpose.
  set(_veloran_san -fsanitize=address,undefined -fno-sanitize=vptr
                   -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_veloran_san})
  add_link_options(-fsanitize=address,undefined)
  # Listing the tests runs every static initialiser under the sanitizer,
  # which takes over a minute for the larger test programs on a busy machine.
  set(VELORAN_DISCOVERY_TIMEOUT 600)
endif()
if(NOT DEFINED VELORAN_DISCOVERY_TIMEOUT)
  set(VELORAN_DISCOVERY_TIMEOUT 60)
endif()
# A test's bound is set for the plain build; the sanitizers run the same
# test several times slower (the thread sanitizer more so when every core
# runs a test), so it would fail a slow test as hung.
if(SANITIZE)
  set(VELORAN_TIMEOUT_FACTOR 4)
else()
  set(VELORAN_TIMEOUT_FACTOR 1)
endif()

# A static library of shared code.
function(veloran_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A component loaded at run time: a shared object that exports only the
# symbols its sources mark with VELORAN_EXPORT.
function(veloran_component name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()

# A GoogleTest executable registered with CTest.
#   veloran_test(name SOURCES ... [LIBS ...] [GUI | XVFB] [TIMEOUT seconds])
# GUI tests get a QApplication on the offscreen platform before the run.
# XVFB tests get a QApplication on a real X server: each run starts its own
# Xvfb (1920 x 1200, 24 bits) through xvfb-run, with the label `xvfb`, one
# at a time, so that windows have a window system's geometry and can be
# driven with xdotool.
# TIMEOUT (default 300 s; four times as long under the sanitizers) bounds
# each test case, so a hang fails.
function(veloran_test name)
  cmake_parse_arguments(T "GUI;XVFB" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${VELORAN_TIMEOUT_FACTOR}")
  set(platform offscreen)
  set(xvfb_properties)
  if(T_XVFB)
    set(T_GUI ON)
    set(platform xcb)
    set(xvfb_properties LABELS xvfb RUN_SERIAL TRUE)
  endif()
  if(T_GUI AND VELORAN_TSAN)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE veloran_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE veloran_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(T_XVFB)
    # The test list is read and every test run through the launcher.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a;-s;-screen 0 1920x1200x24")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${VELORAN_DISCOVERY_TIMEOUT}
    # Parameterised tests are named by their generators; a parameter value
    # printed as raw bytes only clutters the name.
    NO_PRETTY_VALUES
    # One value per property: the discovery writes each list element as an
    # argument of its own, so a second ENVIRONMENT entry would take the
    # place of a property name and drop the properties after it. The test
    # data folder is compiled into the test support.
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=${platform}"
      ${xvfb_properties}
      TIMEOUT ${T_TIMEOUT})
endfunction()

include(GoogleTest)

# Compiles every header under `dir` on its own, so each one includes what it
# uses. Adds the object library `${name}` to the default build.
function(veloran_header_check name dir)
  cmake_parse_arguments(H "" "EXCLUDE" "LIBS" ${ARGN})
  file(GLOB_RECURSE headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${dir}/*.h)
  # A sub-folder with a check (and libraries) of its own.
  if(H_EXCLUDE)
    list(FILTER headers EXCLUDE REGEX "${H_EXCLUDE}")
  endif()
  set(sources)
  foreach(header ${headers})
    string(MAKE_C_IDENTIFIER ${header} id)
    set(src ${CMAKE_CURRENT_BINARY_DIR}/header_check/${id}.cpp)
    file(CONFIGURE OUTPUT ${src} CONTENT "#include \"${header}\"\n")
    list(APPEND sources ${src})
  endforeach()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${H_LIBS})
endfunction()
