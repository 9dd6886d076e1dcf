# Brings web/node_modules up to date with web/package-lock.json: a clean install (npm ci) when
# there is none yet, otherwise an in-place install that leaves the folder usable throughout
# (other builds and the interface's own tools may be using it at the same moment).
# Run as: cmake -DNPM=<npm> -P npm_install.cmake, in web/.
if(NOT EXISTS node_modules)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund RESULT_VARIABLE result)
else()
  execute_process(COMMAND ${NPM} install --no-audit --no-fund --prefer-offline RESULT_VARIABLE result)
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm could not install the web interface's packages")
endif()
file(TOUCH node_modules/.package-lock.json)
