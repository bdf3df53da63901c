# Builds and runs the consumer program the way a user of Quelvo would, in a
# fresh folder under WORK. Run by ctest as `cmake -D... -P consume.cmake`.
#   MODE=headers       every installed header compiles on its own (C and C++)
#   MODE=pkgconfig     cc with `pkg-config --cflags --libs qlvo` only
#   MODE=package       a CMake project with find_package(Quelvo)
#   MODE=subdirectory  a CMake project with add_subdirectory(<source tree>)
# The first three install the build tree BUILD into WORK/prefix first.
# Other inputs: SOURCE (Quelvo's source tree), GENERATOR, C_COMPILER, PKG_CONFIG.
cmake_minimum_required(VERSION 3.25)
set(here ${CMAKE_CURRENT_LIST_DIR})
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

if(NOT MODE STREQUAL "subdirectory")
  run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
  set(libdir ${prefix}/lib)
  file(GLOB pcfile ${prefix}/lib*/pkgconfig/qlvo.pc ${prefix}/lib/*/pkgconfig/qlvo.pc)
  get_filename_component(libdir ${pcfile} DIRECTORY)
  get_filename_component(libdir ${libdir} DIRECTORY)
endif()

if(MODE STREQUAL "headers")
  # Only the installed include folder: no build tree, no source tree.
  file(GLOB headers RELATIVE ${prefix}/include ${prefix}/include/*.h)
  if(NOT "qlvo.h" IN_LIST headers)
    message(FATAL_ERROR "qlvo.h is not installed (found: ${headers})")
  endif()
  # The main road of the interface is documented: declared before the exports without contracts.
  file(READ ${prefix}/include/qlvo_functions.h text)
  string(FIND "${text}" "---- Further exports" undocumented)
  string(SUBSTRING "${text}" 0 ${undocumented} documented)
  foreach(fn QLVOinit QLVOfree QLVOcreateprob QLVOdestroyprob QLVOreadprob QLVOwriteprob QLVOloadlp QLVOloadglobal
             QLVOaddrows QLVOaddcols QLVOdelrows QLVOdelcols QLVOchgobj QLVOchgbounds QLVOchgcoef QLVOchgrhs
             QLVOchgobjsense QLVOlpoptimize QLVOmipoptimize QLVOgetsol QLVOgetlpsol QLVOgetbasis QLVOloadbasis
             QLVOgetintattrib QLVOgetdblattrib QLVOgetintcontrol QLVOsetintcontrol QLVOgetdblcontrol
             QLVOsetdblcontrol QLVOgetlasterror)
    string(FIND "${documented}" " ${fn}(" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${fn} has no contract in the installed header")
    endif()
  endforeach()
  foreach(h ${headers})
    file(WRITE ${WORK}/alone_${h}.c "#include <${h}>\nint main(void) { return 0; }\n")
    run(${C_COMPILER} -std=c99 -pedantic -Wall -Wextra -Werror -I${prefix}/include -c alone_${h}.c -o alone.o)
    run(${C_COMPILER} -x c++ -std=c++17 -Wall -Wextra -Werror -I${prefix}/include -c alone_${h}.c -o alone.o)
  endforeach()
elseif(MODE STREQUAL "pkgconfig")
  set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
  run(${PKG_CONFIG} --cflags --libs qlvo)
  separate_arguments(flags UNIX_COMMAND "${run_output}")
  # A sanitizer build of the library needs its runtime in the consumer too.
  run(${C_COMPILER} -std=c99 -Wall -Wextra -Werror ${SANITIZE_FLAGS} ${here}/consumer.c ${flags} -lm -o consumer)
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${WORK}/consumer)
elseif(MODE STREQUAL "package")
  run(${CMAKE_COMMAND} -S ${here}/package -B ${WORK}/build -G "${GENERATOR}" -DCMAKE_C_COMPILER=${C_COMPILER}
      -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
  run(${CMAKE_COMMAND} --build ${WORK}/build)
  run(${WORK}/build/consumer)
elseif(MODE STREQUAL "subdirectory")
  # Configure the whole tree as a subproject, then build what the consumer's
  # compile needs (the generated headers, through the target's usage
  # requirements) and the consumer's object. Linking would rebuild the whole
  # library: the package and pkg-config modes link and run against this build.
  run(${CMAKE_COMMAND} -S ${here}/subdirectory -B ${WORK}/build -G "${GENERATOR}" -DCMAKE_C_COMPILER=${C_COMPILER}
      -DQUELVO_SOURCE_DIR=${SOURCE})
  run(${CMAKE_COMMAND} --build ${WORK}/build --target qlvo_public_headers)
  run(${CMAKE_COMMAND} --build ${WORK}/build --target CMakeFiles/consumer.dir/consumer.c.o)
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
message(STATUS "${MODE}: passed")
