# Parameter tables: expands the parameter description opt/params/params.tsv
# into the public ids header, the block records and the constant tables.
set(QLVO_PARAMS_DESCRIPTION ${PROJECT_SOURCE_DIR}/opt/params/params.tsv)
set(QLVO_PARAMS_OUT ${PROJECT_BINARY_DIR}/generated)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${QLVO_PARAMS_OUT}/qlvo_params.h ${QLVO_PARAMS_OUT}/params_blocks.h ${QLVO_PARAMS_OUT}/params_tables.cpp
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/params_gen.py ${QLVO_PARAMS_DESCRIPTION} ${QLVO_PARAMS_OUT}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/params_gen.py ${QLVO_PARAMS_DESCRIPTION}
  COMMENT "Expanding the parameter description"
  VERBATIM)
list(APPEND QLVO_GENERATED_SOURCES ${QLVO_PARAMS_OUT}/params_tables.cpp ${QLVO_PARAMS_OUT}/params_blocks.h
     ${QLVO_PARAMS_OUT}/qlvo_params.h)
list(APPEND QLVO_PUBLIC_HEADERS ${QLVO_PARAMS_OUT}/qlvo_params.h)
