# Starts or stops the persistent wineserver of the Windows test run, for the
# prefix that WINEPREFIX names:
#   cmake -DWINE=... -DWINESERVER=... -DPYTHON=... -DWINE_STARTS=.../wine_starts.py
#         -DACTION=start|stop -P WineServer.cmake
#
# start: the server, and then Wine's services through one short program, none
# of them with a case's pipe for standard input, output or error, so that no
# later case's pipes are held by a process that outlives the case. The server
# stays up to five minutes after the last Wine process ends, so that a run cut
# short does not leave it behind for good.
# stop: the server and everything running in the prefix.
if(ACTION STREQUAL "start")
  execute_process(COMMAND ${WINESERVER} --persistent=300
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineserver --persistent=300 failed: ${status}")
  endif()
  # The first program, started as every Windows run of the tests is (again
  # when Wine failed to start it). Wine's errors go to a file, not to a pipe
  # that the services would hold open.
  set(errors "$ENV{WINEPREFIX}-start-errors.txt")
  execute_process(COMMAND ${PYTHON} ${WINE_STARTS} ${WINE} cmd /c exit
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE "${errors}"
    RESULT_VARIABLE status TIMEOUT 300)
  if(NOT status EQUAL 0)
    file(READ "${errors}" said)
    message(FATAL_ERROR "wine cmd /c exit failed: ${status}, '${said}'")
  endif()
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND ${WINESERVER} --kill
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  execute_process(COMMAND ${WINESERVER} --wait
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null TIMEOUT 60)
else()
  message(FATAL_ERROR "ACTION must be start or stop, not '${ACTION}'")
endif()
