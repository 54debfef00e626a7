# Writes the manual page of a tool from its --help, so the two cannot drift apart:
#   cmake -DTOOL=path -DNAME=tk-dump -DVERSION=2.19 -DOUT=file -P toolman.cmake
# The first line of --help is "usage: NAME ARGUMENTS", the lines after it say what it does.
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed (${status})")
endif()
string(REGEX REPLACE "\n$" "" help "${help}")
string(REPLACE "\\" "\\\\" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
# A ";" of the text would split CMake's list: it stands as a placeholder until the page is written.
string(REPLACE ";" "<semicolon>" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
list(POP_FRONT lines usage)
string(REGEX REPLACE "^usage: [^ ]+ ?" "" arguments "${usage}")
list(JOIN lines "\n" description)
list(GET lines 0 first)
string(REGEX REPLACE "( \\(|[:;]).*" "" summary "${first}")
string(SUBSTRING "${summary}" 0 1 initial)
string(SUBSTRING "${summary}" 1 -1 rest)
string(TOLOWER "${initial}" initial)
set(summary "${initial}${rest}")
string(REPLACE "<semicolon>" ";" description "${description}")
string(TOUPPER "${NAME}" upper)
string(REPLACE "-" "\\-" name "${NAME}")
file(WRITE "${OUT}" ".TH ${upper} 1 \"2026\" \"Tesserak ${VERSION}\" \"User Commands\"
.SH NAME
${name} \\- ${summary}
.SH SYNOPSIS
.B ${name}
${arguments}
.SH DESCRIPTION
${description}
.SH SEE ALSO
.BR tesserak (1)
")
