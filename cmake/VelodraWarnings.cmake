# Warnings apply to our own targets only; third-party headers come in as SYSTEM.
function(velodra_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(VELODRA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
