// ca_tables: the records of the parameter descriptor table and the constant
// tables generated from the parameter description (opt/params/params.tsv):
// descriptor constants, name and id rows, defaults, reset and copy steps,
// bit-member registrations and the parameter name lists. The generated
// params_tables.cpp defines the constants; ca_manager.cpp owns the filled
// descriptor table `paramDescriptors`.
#pragma once
#include <cstdint>

#include "params_blocks.h"

// One control or attribute of a problem.
struct ParamDescriptor {
    int32_t kind;        // 0 control, 1 attribute
    int32_t type;        // 0 integer, 1 double, 2 string
    int32_t blockId;     // 0..16
    int32_t blockIndex;  // position in its block
    int32_t storage;     // 0 int32, 1 int64, 2 element count, 3 double, 4 one byte, 6 growable text
    const char *blockName;
    const char *fieldName;
    const char *publicName;  // "_" when none
    int32_t offset;          // byte offset in the block record
    int32_t size;            // 4, 8, 24, 40 or 1
    int32_t index;           // own position in the table
    int32_t publicId;
    int32_t ordinal;  // blockIndex + 1 when published, else -1
    const char *domain;
    int32_t valueClass;  // 0 zero default, 1 explicit, 3 one byte, 4 growable text, 5..36 bit member
    int32_t isGrowable;
    int32_t inBitField;
    int32_t bitLink;
    int32_t bitNumber;
    int32_t bitFieldDefault;
};

struct ParamNameRow {
    int32_t flags;
    int32_t descriptor;
    const char *name;
};

struct ParamIdRow {
    int32_t flags;
    int32_t descriptor;
    int32_t publicId;
};

// Flags word of the name and id rows.
constexpr int32_t kParamFlagInt = 0x01;
constexpr int32_t kParamFlagDouble = 0x02;
constexpr int32_t kParamFlagString = 0x04;
constexpr int32_t kParamFlagControl = 0x20;
constexpr int32_t kParamFlagInt64 = 0x80;

// Form of a default (the default value source and the defaults of a new problem).
enum ParamDefaultForm : int32_t {
    kDefaultZero,
    kDefaultInt32,
    kDefaultInt64,
    kDefaultDouble,
    kDefaultText,
    kDefaultByte,
    kDefaultRevision,
    kDefaultBitMember,  // ivalue holds the bit number
};

struct ParamDefault {
    ParamDefaultForm form;
    int64_t ivalue;
    double dvalue;
    const char *text;
};

// One step of a reset list or of the copy between problems.
struct ParamCopyStep {
    int16_t index;
    int16_t blockId;
    int32_t offset;
    int32_t size;
    int32_t isText;
};

struct ParamBitMember {
    int32_t blockId;
    int32_t member;
    int32_t valueClass;
    int32_t control;
};

extern const ParamDescriptor kParamDescriptorConstants[kParamCount];
extern const ParamNameRow paramNameTable[kParamNameRowCount + 1];
extern const ParamIdRow paramIdTable[kParamCount];
extern const ParamDefault kParamDefaults[kParamCount];
extern const int16_t kParamControlIndices[kParamControlCount];
extern const int16_t kParamAttributeIndices[kParamAttributeCount];
extern const ParamCopyStep kParamControlCopySteps[kParamControlCount];
extern const ParamCopyStep kParamAttributeCopySteps[kParamAttributeCount];
extern const ParamBitMember kParamBitMembers[kParamBitMemberCount];
extern const uint8_t kParamGuarded[kParamCount];

// Name lists handed out by QLVOgetcalist and its siblings.
#define QLVO_CA_LIST(tag)                        \
    extern const int kCaList_##tag##_ids[];      \
    extern const char *const kCaList_##tag##_names[]; \
    extern const int kCaList_##tag##_flags[];    \
    extern const int kCaList_##tag##_count;
QLVO_CA_LIST(n)
QLVO_CA_LIST(d)
QLVO_CA_LIST(c)
QLVO_CA_LIST(plain)
QLVO_CA_LIST(o)
#undef QLVO_CA_LIST
extern const char *const kCaExceptionsList[];

// The filled descriptor table (zq_CaManager_InitParamTable).
extern ParamDescriptor paramDescriptors[kParamCount];
