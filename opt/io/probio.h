// probio: what the file code reads and writes of a problem, and the catalogue
// messages it raises.
//
// The problem's file records (work-file channels, text files, line builder,
// paged binary files) are defined here; the problem object embeds one
// ProbIoRecords, zeroed at its creation. Everything else the file code needs of
// a problem (name, character and extension tables, tolerances, error state,
// sizes, statuses, ranging results, input callback) is reached through the
// probio_* accessors below, so that the file modules never touch the problem
// object's layout. Messages are raised on the problem through the message
// system, which formats them from the catalogue.
#pragma once
#include <cstdint>

#include "msg/msgcat_ids.h"
#include "qlvo.h"

// ---------------------------------------------------------------- work-file channels
constexpr int WF_CHANNELS = 20;       // channels per problem
constexpr int WF_MAX_PARTS = 50;      // part files per record channel (base file included)
constexpr int WF_NAME_SIZE = 512;     // bytes of a channel's file name

struct GzipIO;

struct WorkFileChannel {
    int32_t state;          // 0 free; 3 record channel; 4 byte channel; or the caller's value
    int32_t openFlags;      // low-level open flags of the channel and its part files
    int32_t recordLength;   // bytes per record (0 for byte channels)
    int32_t recordsPerPart; // 2147483647 / record length
    int32_t nextRecord;     // next record to transfer, from 1
    int32_t lastOfPart;     // highest record number the current file holds
    char fileName[WF_NAME_SIZE];
    int32_t fd;             // descriptor in use
    int32_t currentPart;    // part of fd
    int32_t partFd[WF_MAX_PARTS];
};

struct WorkFileChannels {
    WorkFileChannel ch[WF_CHANNELS];
    int32_t compressed;     // 1 while a gzip-compressed problem file is read
    GzipIO *gzip;           // the reader of the compressed mode
};

// ---------------------------------------------------------------- text files
constexpr int TXT_INPUT_LEVELS = 2;         // stacked text input files
constexpr int TXT_INPUT_BUFFER = 32768;     // bytes per input block read
constexpr int TXT_OUTPUT_BUFFER = 2048;     // bytes per output block written
constexpr int TXT_LINE_MAX = 516;           // characters of the line builder

struct ProbTextFiles {
    int32_t channel[3];   // input level 1, input level 2, output
    int32_t position[3];  // read positions of the inputs (-1: last line reported), write position of the output
    int32_t end[3];       // end of valid bytes of each input buffer, end of the output buffer
    int32_t inputCount;   // 0..2
    int32_t outputCount;  // 0 or 1
    int32_t lastFill[2];  // bytes of the last refill of each input level
    char input[TXT_INPUT_LEVELS][TXT_INPUT_BUFFER];
    char output[TXT_OUTPUT_BUFFER];
};

struct TextLine {
    int32_t length;
    char text[TXT_LINE_MAX];
};

// ---------------------------------------------------------------- paged binary files
constexpr int BIN_PAGE_WORDS = 8192;  // 32-bit words per page (32768 bytes)

struct ProbBinFile {
    int32_t page[BIN_PAGE_WORDS];
    int32_t position;    // next word (0..8192); an item takes two
    int32_t pageStatus;  // record status of the last page read
    int32_t readFlag;
    int32_t writeFlag;
    int32_t channel;
    int32_t isOpen;      // 1 between a successful open and the close
};

struct ProbBinFiles {
    ProbBinFile ch[2];
};

struct ProbIoRecords {
    WorkFileChannels wf;
    ProbTextFiles txt;
    TextLine line;
    ProbBinFiles bin;
};

// ---------------------------------------------------------------- accessors
ProbIoRecords *probio_records(QLVOprob prob);
// 1 when the object's header says it is a problem (object kind 0).
int probio_is_problem(const void *object);
double probio_message_tolerance(QLVOprob prob);  // values below it print as zero
double probio_outputtol(QLVOprob prob);          // control OUTPUTTOL
int probio_error_state(QLVOprob prob);
void probio_set_error_state(QLVOprob prob, int state);
// zq_Messaging_SetOutputMode with the mode's address.
void probio_set_output_mode(QLVOprob prob, int mode);
// kernel_reset_after_error: closes every channel, clears stop and error state.
void probio_reset_after_error(QLVOprob prob);
char probio_separator(QLVOprob prob);
char probio_quote(QLVOprob prob);
const char *probio_name(QLVOprob prob);
const char *probio_solution_ext(QLVOprob prob);
const char *probio_range_ext(QLVOprob prob);
double probio_pow2(QLVOprob prob, int k);  // entry k (0..126) of the scaling table: 2^(k-63)
int probio_rows(QLVOprob prob);
int probio_rows_and_cols(QLVOprob prob);
int probio_first_row_pos(QLVOprob prob);
int probio_first_col_pos(QLVOprob prob);
const int32_t *probio_varstatus(QLVOprob prob);  // status word per sequence position (basic bit 0x2)
// Ranging results, arrays of pairs indexed from 1 (pair k = elements 2k-1, 2k).
const float *probio_rng_move_limits(QLVOprob prob);
const int32_t *probio_rng_limiting_entries(QLVOprob prob);
const float *probio_rng_activity(QLVOprob prob);   // after 2 x rows values
const float *probio_rng_cost(QLVOprob prob);
const int32_t *probio_rng_cost_limits(QLVOprob prob);  // after 4 x rows values
// cb_fire_input: 1 when an input callback is registered (then fired), else 0.
int probio_fire_input(QLVOprob prob, char *buffer, int *length);

// ---------------------------------------------------------------- messages
// The catalogue ids raised here (from the message catalogue): MSG_FILECLOSEERROR2 61,
// MSG_FILECLOSEERROR3 62, MSG_FATALREADWORKFILE 63, MSG_CANNOTOPENFILE 64,
// MSG_CANNOTOPENFILE2 65, MSG_FATALWORKFILE2 78, MSG_FILEWRITEERROR 79,
// MSG_INPUTLINETOOLONG 80, MSG_FILENOTFOUND 81, MSG_NOFILESPECIFIED 82,
// MSG_NOPROBLEMINPUT 87, MSG_SOLCORRUPT 124, MSG_GENERICCSTRING 948.
// Raises catalogue message `id` on the object with an empty source name and
// line 0 through zq_Messaging_RaiseV. An error message sets the problem's
// error state and last error text.
void probio_raise(void *object, int id, ...);
// The text of the last message raised here with this id on this thread, as the
// catalogue's format gives it (for tests).
const char *probio_last_text(int id);
// Messages raised with this id so far, on every object (zq_Messaging_RaisedCount).
long probio_raised_count(int id);

// ---------------------------------------------------------------- solution data
// The basis statuses and ranging results of the last solve, the sequence
// positions of the first row and column and the input callback have no owner
// in the problem object yet: one record per problem, created on first use by
// probio_solution_data and released by probio_solution_release (call it before
// the problem is destroyed). Without a record the arrays read null, the first
// row is at position 0, the first column after the rows and spare rows, and no
// input callback is registered.
struct ProbIoSolutionData {
    int firstRowPos;
    int firstColPos;
    const int32_t *varStatus;
    const float *moveLimits;
    const int32_t *limitingEntries;
    const float *activity;
    const float *cost;
    const int32_t *costLimits;
    int (*inputCallback)(void *user, char *buffer, int *length);
    void *inputUser;
};
ProbIoSolutionData *probio_solution_data(QLVOprob prob);  // null when memory is short
void probio_solution_release(QLVOprob prob);
