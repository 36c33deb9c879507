# The training run of a counting build (TOSSTIME_PROFILE=generate): the
# program reads logs as a sysop's come, in every mode, and its counts, in
# PROFILES, tell the build that follows them which paths are the hot ones.
# Run by the target `training`:
#
#   cmake -DPROGRAM=<counting tosstime> -DDEMO=<demo directory>
#         -DWORK=<scratch directory> -DPROFILES=<counts directory>
#         -P profile-training.cmake
foreach(name PROGRAM DEMO WORK PROFILES)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "profile-training.cmake needs -D${name}=...")
  endif()
endforeach()

# Counts of an earlier run would add up with these: each run starts afresh.
file(REMOVE_RECURSE ${WORK})
file(GLOB old_counts ${PROFILES}/*.gcda)
if(old_counts)
  file(REMOVE ${old_counts})
endif()
file(MAKE_DIRECTORY ${WORK} ${PROFILES})

# The logs: the demo log repeated to about 8 MB, as a sysop's log is, and,
# smaller, the same with LF-only line ends and one of commas and line ends
# only (an empty field every byte and a half). The counts weigh a path by
# how often it is taken: the small logs are sized so that their paths count
# as hot without crowding out the realistic log's. The demo's files are
# copied as they are: a file the script reads loses its CRs.
function(training_directory dir)
  file(MAKE_DIRECTORY ${WORK}/${dir})
  file(COPY_FILE ${DEMO}/TOSSTIME.CFG ${WORK}/${dir}/TOSSTIME.CFG)
endfunction()

training_directory(realistic)
set(copies "")
foreach(copy RANGE 1 300)
  list(APPEND copies ${DEMO}/WM.LOG)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${copies}
  OUTPUT_FILE ${WORK}/realistic/WM.LOG RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the training log could not be made: ${status}")
endif()

training_directory(lf-only)
file(READ ${DEMO}/WM.LOG demo_log)
set(lf_only "")
foreach(copy RANGE 1 10)
  string(APPEND lf_only "${demo_log}")
endforeach()
file(WRITE ${WORK}/lf-only/WM.LOG "${lf_only}")

training_directory(separators)
set(separators ",\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n")
foreach(doubling RANGE 1 15)
  string(APPEND separators "${separators}")
endforeach()
file(WRITE ${WORK}/separators/WM.LOG "${separators}")

# One run of the program in `dir`: the keys on its standard input, the
# options after them given; what it shows is thrown away.
function(train dir keys)
  file(WRITE ${WORK}/keys "${keys}")
  execute_process(COMMAND ${PROGRAM} ${ARGN}
    WORKING_DIRECTORY ${WORK}/${dir}
    INPUT_FILE ${WORK}/keys
    OUTPUT_FILE ${WORK}/shown
    ERROR_FILE ${WORK}/told
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(READ ${WORK}/told told)
    message(FATAL_ERROR "training run in ${dir} (${ARGN}) ended with ${status}: ${told}")
  endif()
endfunction()

foreach(dir realistic lf-only separators)
  train(${dir} "2\r\r4\r")
  train(${dir} "3\r4\r")
endforeach()
foreach(option --csv --json --summary --summary=month --append)
  train(realistic "" ${option})
endforeach()
train(lf-only "" --csv)
file(REMOVE_RECURSE ${WORK})
