# Starts or stops the persistent wineserver of the Windows test run, for the
# prefix that WINEPREFIX names: cmake -DWINE=... -DWINESERVER=... -DACTION=start|stop -P WineServer.cmake
#
# start: the server, and then Wine's services through one short program, none
# of them with a pipe for standard input, output or error, so that no later
# case's pipes are inherited by a process that outlives the case. The server stays up to
# five minutes after the last Wine process ends, so that a run cut short does
# not leave it behind for good.
# stop: the server and everything running in the prefix.
if(ACTION STREQUAL "start")
  execute_process(COMMAND ${WINESERVER} --persistent=300
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineserver --persistent=300 failed: ${status}")
  endif()
  # On a busy machine Wine now and then fails to start a program at all, so
  # this first one gets up to WINE_STARTS starts (1 when unset); one that runs
  # out of time is not started again. Wine's errors go to a file, not to a
  # pipe that the services would hold open.
  set(starts 1)
  if(DEFINED ENV{WINE_STARTS})
    set(starts $ENV{WINE_STARTS})
  endif()
  set(errors "$ENV{WINEPREFIX}-start-errors.txt")
  foreach(start RANGE 1 ${starts})
    file(REMOVE "${errors}")
    execute_process(COMMAND ${WINE} cmd /c exit
      INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE "${errors}"
      RESULT_VARIABLE status TIMEOUT 300)
    if(status EQUAL 0)
      break()
    endif()
    file(READ "${errors}" said)
    string(STRIP "${said}" said)
    if(start EQUAL starts OR NOT status MATCHES "^[0-9]+$")
      message(FATAL_ERROR "wine cmd /c exit failed at start ${start} of ${starts}: ${status}, '${said}'")
    endif()
    message(STATUS "wine cmd /c exit failed: ${status}, '${said}'; started again")
  endforeach()
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND ${WINESERVER} --kill
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  execute_process(COMMAND ${WINESERVER} --wait
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null TIMEOUT 60)
else()
  message(FATAL_ERROR "ACTION must be start or stop, not '${ACTION}'")
endif()
