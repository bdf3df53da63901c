# The contracts of the public header cannot drift from the interface
# description: the generator refuses a contracts file that names a function,
# an argument or a message the sources do not have, and writes the message
# numbers a user sees printed. Run by ctest as
#   cmake -DPYTHON=... -DSOURCE=<source tree> -DWORK=<folder> -P contracts_check.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Runs the generator on one contracts text; expect: "ok" or a text the refusal must hold.
function(generate name text expect)
  file(WRITE ${WORK}/${name}.doc "${text}")
  file(MAKE_DIRECTORY ${WORK}/${name})
  execute_process(COMMAND ${PYTHON} ${SOURCE}/tools/apigen.py ${SOURCE}/opt/api/interface.def ${WORK}/${name}
                          ${SOURCE}/opt/api/argtypes.def ${SOURCE}/opt/callback/cbkinds.def ${WORK}/${name}.doc
                          ${SOURCE}/opt/msg/messages.def
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(expect STREQUAL "ok")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}: refused: ${err}")
    endif()
  elseif(rc EQUAL 0 OR NOT err MATCHES "${expect}")
    message(FATAL_ERROR "${name}: expected a refusal naming '${expect}', got (${rc}) ${err}")
  endif()
endfunction()

generate(unknown_function "== S\nQLVOnosuchfunction: text\n" "QLVOnosuchfunction is not an exported function")
generate(unknown_argument "== S\nQLVOgetobj: text\n  @nosuch note\n" "QLVOgetobj has no argument nosuch")
generate(unknown_message "== S\nQLVOgetobj: text {MSG_NOSUCHMESSAGE}\n" "unknown message MSG_NOSUCHMESSAGE")
generate(twice "== S\nQLVOgetobj: a\nQLVOgetobj: b\n" "QLVOgetobj has two contracts")
generate(valid "== S\nQLVOgetobj: Objective coefficients.\n  @return 32 after message {MSG_NOPROBLEMINPUT}.\n"
         "ok")

# The valid contract: its text, the printed number of the message (not its
# catalogue id), the argument line derived from the description, typed callbacks.
file(READ ${WORK}/valid/qlvo_functions.h header)
foreach(want "/\\* Objective coefficients\\." "Returns 32 after message 91\\." "_dobj +out: double, length last-first\\+1"
             "typedef int \\(\\*QLVOcbfn_lplog\\)\\(QLVOprob prob, void \\*data\\);"
             "QLVO_API int QLVOsetcblplog\\(QLVOprob prob, QLVOcbfn_lplog f_lplog, void \\*p\\);")
  if(NOT header MATCHES "${want}")
    message(FATAL_ERROR "the generated header lacks ${want}")
  endif()
endforeach()
message(STATUS "contracts: passed")
