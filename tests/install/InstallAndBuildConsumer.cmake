# Installs the engine's build (BUILD_DIR) into a fresh prefix under WORK_DIR, checks that the
# libraries, headers, package files and tools are there, configures and builds the consumer
# project (CONSUMER_DIR) against the installed package with the build's own compilers, and runs its
# program. Any step that fails fails the test with that step's output.
foreach(variable BUILD_DIR WORK_DIR CONSUMER_DIR GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})

function(run_step name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} failed (${status}):\n${output}")
  endif()
endfunction()

run_step("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

include(GNUInstallDirs)
foreach(installed
    ${CMAKE_INSTALL_LIBDIR}/libvelodra.a ${CMAKE_INSTALL_LIBDIR}/libvelodra_platform.a
    ${CMAKE_INSTALL_LIBDIR}/libvelodra_viewport.a ${CMAKE_INSTALL_LIBDIR}/cmake/Velodra/VelodraConfig.cmake
    ${CMAKE_INSTALL_LIBDIR}/cmake/Velodra/VelodraConfigVersion.cmake ${CMAKE_INSTALL_LIBDIR}/cmake/Velodra/VelodraTargets.cmake
    include/velodra/velodra.hpp include/velodra/scene/Model.hpp include/velodra/platform/core/Exceptions.hpp
    bin/velodra-vdm bin/velodra-capture bin/velodra-view bin/velodra-demo share/velodra/demo/brick-c.jpg)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "the installation lacks ${installed}")
  endif()
endforeach()

set(configure ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Debug
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
if(MAKE_PROGRAM)
  list(APPEND configure -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
run_step("configuring the consumer" ${configure})
run_step("building the consumer" ${CMAKE_COMMAND} --build ${build})
run_step("running the consumer" ${build}/velodra-consumer)
file(REMOVE_RECURSE ${WORK_DIR})
