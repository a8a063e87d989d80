# Installs the build into a scratch prefix with a scratch registry store and checks that the
# install's register step stored the modules' FTP account of the installation data (the step
# must run after that data is in place).
# Run with -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DWORK_DIR=<scratch>.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home")
set(ENV{HOME} "${WORK_DIR}/home")
set(ENV{TARVIC_REGISTRY} "${WORK_DIR}/registry.ini")
unset(ENV{DESTDIR})
unset(ENV{TARVIC_SKIP_REGISTER})
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${err}")
endif()
if(err MATCHES "no FTP account")
  message(FATAL_ERROR "the register step found no FTP account: ${err}")
endif()
file(READ "${WORK_DIR}/registry.ini" store)
foreach(key FtpUser FtpPassword)
  file(STRINGS "${SOURCE_DIR}/data/ftp-account.ini" line REGEX "^${key}=")
  string(REGEX REPLACE "^${key}=" "" value "${line}")
  string(FIND "${store}" "\"${key}\"=\"${value}\"" at)
  if(value STREQUAL "" OR at EQUAL -1)
    message(FATAL_ERROR "the registry store after the install lacks ${key} of data/ftp-account.ini")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
