# Installs the game into a fresh folder, moves that folder elsewhere and runs it headless from a third
# place: the installed copy must find everything it needs beside its executable.
#   cmake -DSOURCE_DIR=<source tree> -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch folder> -P RunInstalled.cmake
foreach(var SOURCE_DIR BUILD_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/elsewhere")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/installed"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()
foreach(expected quenderholt assets/scenes assets/fonts/DejaVuSans.ttf assets/sounds)
  if(NOT EXISTS "${WORK_DIR}/installed/${expected}")
    message(FATAL_ERROR "the installed folder has no ${expected}")
  endif()
endforeach()
if(EXISTS "${WORK_DIR}/installed/asset-roots.txt")
  message(FATAL_ERROR "the installed folder lists the build tree's asset folders")
endif()

# No content folder of the build is compiled into the game.
foreach(folder "${SOURCE_DIR}/assets" "${BUILD_DIR}/generated-assets")
  file(STRINGS "${WORK_DIR}/installed/quenderholt" hits REGEX "^${folder}$")
  if(hits)
    message(FATAL_ERROR "the game has the build's folder ${folder} compiled in")
  endif()
endforeach()

# Nothing in the folder may point back at where it was installed.
file(RENAME "${WORK_DIR}/installed" "${WORK_DIR}/moved")
execute_process(COMMAND "${WORK_DIR}/moved/quenderholt" --headless --frames 120 --ping-url http://127.0.0.1:9/
                        --data-dir "${WORK_DIR}/data"
                WORKING_DIRECTORY "${WORK_DIR}/elsewhere"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game exited with ${rc}:\n${out}")
endif()
foreach(complaint "asset error" "[Assets]" "font is missing" "error:")
  string(FIND "${out}" "${complaint}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the installed game said '${complaint}':\n${out}")
  endif()
endforeach()
message(STATUS "the installed game ran 120 frames from ${WORK_DIR}/moved")
file(REMOVE_RECURSE "${WORK_DIR}")
