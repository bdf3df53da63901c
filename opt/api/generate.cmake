# Interface frame: expands the interface description opt/api/interface.def
# into the argument records, descriptors, id table, array-size rules and
# entry wrappers (cf_generated.h, cf_tables.cpp) and the public declarations
# of the implemented exports with their contracts (qlvo_functions.h, from
# interface.doc, typed callbacks from opt/callback/cbkinds.def); with opt/api/argtypes.def
# also the call log's argument-type table and the per-argument bindings
# (cf_argtypes.cpp).
set(QLVO_API_DESCRIPTION ${PROJECT_SOURCE_DIR}/opt/api/interface.def)
set(QLVO_API_ARGTYPES ${PROJECT_SOURCE_DIR}/opt/api/argtypes.def)
set(QLVO_API_CBKINDS ${PROJECT_SOURCE_DIR}/opt/callback/cbkinds.def)
set(QLVO_API_DOC ${PROJECT_SOURCE_DIR}/opt/api/interface.doc)
set(QLVO_API_MESSAGES ${PROJECT_SOURCE_DIR}/opt/msg/messages.def)
set(QLVO_API_OUT ${PROJECT_BINARY_DIR}/generated)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(MAKE_DIRECTORY ${QLVO_API_OUT})
add_custom_command(
  OUTPUT ${QLVO_API_OUT}/cf_generated.h ${QLVO_API_OUT}/cf_tables.cpp ${QLVO_API_OUT}/qlvo_functions.h
         ${QLVO_API_OUT}/cf_argtypes.cpp
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/apigen.py ${QLVO_API_DESCRIPTION} ${QLVO_API_OUT}
          ${QLVO_API_ARGTYPES} ${QLVO_API_CBKINDS} ${QLVO_API_DOC} ${QLVO_API_MESSAGES}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/apigen.py ${PROJECT_SOURCE_DIR}/tools/apigen_public.py ${QLVO_API_DESCRIPTION}
          ${QLVO_API_ARGTYPES} ${QLVO_API_CBKINDS} ${QLVO_API_DOC} ${QLVO_API_MESSAGES}
  COMMENT "Expanding the interface description"
  VERBATIM)
list(APPEND QLVO_GENERATED_SOURCES ${QLVO_API_OUT}/cf_tables.cpp ${QLVO_API_OUT}/cf_generated.h
     ${QLVO_API_OUT}/cf_argtypes.cpp
     ${QLVO_API_OUT}/qlvo_functions.h)
list(APPEND QLVO_PUBLIC_HEADERS ${QLVO_API_OUT}/qlvo_functions.h)
