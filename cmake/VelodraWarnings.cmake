# Warnings apply to our own targets only; third-party headers come in as SYSTEM.
function(velodra_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Every overriding function says so.
    target_compile_options(${target} PRIVATE -Wsuggest-override)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # g++ 12 reports -Wrestrict falsely inside libstdc++'s std::string at -O2 and above.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VELODRA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
