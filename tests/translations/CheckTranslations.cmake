# Every text of the sources has a finished English translation: lupdate is
# run on a copy of the committed .ts, which must gain no unfinished entry
# (a new or changed text nobody translated yet).
# Arguments: -DLUPDATE=... -DSOURCE_DIR=... -DWORK_DIR=...
set(ts "${SOURCE_DIR}/translations/tobrel_en.ts")
set(copy "${WORK_DIR}/tobrel_en_check.ts")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY_FILE "${ts}" "${copy}")
execute_process(
  COMMAND "${LUPDATE}" -silent -no-obsolete -locations none
          "${SOURCE_DIR}/app" "${SOURCE_DIR}/views" "${SOURCE_DIR}/ops" "${SOURCE_DIR}/db"
          "${SOURCE_DIR}/scan" -ts "${copy}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc})")
endif()
file(READ "${copy}" text)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\"" unfinished
       "${text}")
if(unfinished)
  list(JOIN unfinished "\n" shown)
  message(FATAL_ERROR "Texts without an English translation; run the update_translations "
                      "target and translate them in Qt Linguist:\n${shown}")
endif()
