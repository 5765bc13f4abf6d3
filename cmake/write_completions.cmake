# Writes the completion scripts of the program NORVIK into FOLDER, as its
# `completion` command prints them: bash's under the program's name, zsh's as
# its completion function `_norvik`, fish's as `norvik.fish`. HOME points at
# FOLDER so that no configuration file of whoever builds changes a script.
foreach(shell_file "bash;norvik" "zsh;_norvik" "fish;norvik.fish")
  list(GET shell_file 0 shell)
  list(GET shell_file 1 file)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOME=${FOLDER} ${NORVIK} completion ${shell}
    OUTPUT_FILE ${FOLDER}/${file}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NORVIK} completion ${shell} failed: ${status}")
  endif()
endforeach()
