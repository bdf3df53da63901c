# Message catalogue: expands opt/msg/messages.def into the catalogue table and
# the MSG_* id constants (tools/msgcat.py checks counts and uniqueness).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QLVO_MSGCAT_DEF ${PROJECT_SOURCE_DIR}/opt/msg/messages.def)
set(QLVO_MSGCAT_IDS ${PROJECT_BINARY_DIR}/generated/msg/msgcat_ids.h)
set(QLVO_MSGCAT_TABLE ${PROJECT_BINARY_DIR}/generated/msg/msgcat_table.cpp)
add_custom_command(
  OUTPUT ${QLVO_MSGCAT_IDS} ${QLVO_MSGCAT_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/msg
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/msgcat.py ${QLVO_MSGCAT_DEF} ${QLVO_MSGCAT_IDS} ${QLVO_MSGCAT_TABLE}
  DEPENDS ${QLVO_MSGCAT_DEF} ${PROJECT_SOURCE_DIR}/tools/msgcat.py
  COMMENT "Generating the message catalogue"
  VERBATIM)
list(APPEND QLVO_GENERATED_SOURCES ${QLVO_MSGCAT_IDS} ${QLVO_MSGCAT_TABLE})
