# Writes a manual page from a program's --help text, so that the page never drifts from the program.
#   cmake -DPROGRAM=... -DNAME=... -DSUMMARY=... -DVERSION=... -DDATE=... -DSEE_ALSO="a(1), b(1)"
#         -DOUTPUT=... -P ManPage.cmake
execute_process(COMMAND "${PROGRAM}" --help
    OUTPUT_VARIABLE help RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()

# troff: a backslash is written \e, a hyphen \- (so that options copy as typed), and a line starting
# with a dot or an apostrophe would be read as a request.
function(troff_escape out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

troff_escape(help "${help}")
troff_escape(title "${NAME}")
string(TOUPPER "${title}" title)
troff_escape(name "${NAME}")
troff_escape(summary "${SUMMARY}")
troff_escape(see_also "${SEE_ALSO}")

file(WRITE "${OUTPUT}" ".TH ${title} 1 \"${DATE}\" \"Kelvane ${VERSION}\" \"User Commands\"
.SH NAME
${name} \\- ${summary}
.SH DESCRIPTION
.nf
${help}.fi
.SH SEE ALSO
${see_also}
")
