// mpsread_msgmap: reader message numbers to catalogue messages (see header).
#include "formats/mpsread_msgmap.h"

#include "formats/mpsread_callbacks.h"
#include "msg/messaging.h"

namespace {

constexpr int kReaderMessages = 71;     // reader numbers 0..70
constexpr int kCommentEchoMessage = 845;  // "%s", information

// Catalogue id by reader number (-1: no catalogue message).
constexpr int kCatalogueId[kReaderMessages] = {
    942, 944, 945, 943, 946, 583, 546, 582, 586, 554,  // 0-9
    552, 576, 556, 559, 560, 558, 557, 580, 568, 763,  // 10-19
    569, 570, 572, 573, 574, 764, 590, 688, 685, 575,  // 20-29
    589, 542, 543, 544, 545, 547, 548, 549, 550, 551,  // 30-39
    553, 555, 562, 563, 561, 651, 564, 765, 766, 565,  // 40-49
    566, 567, 571, 581, 588, 633, 634, 635, 636, 639,  // 50-59
    640, 637, 638, -1,  -1,  993, 790, -1,  826, 827,  // 60-69
    996};                                              // 70

}  // namespace

int mpsread_catalogue_id(int readerNumber) {
    if (readerNumber < 0 || readerNumber >= kReaderMessages) return -1;
    return kCatalogueId[readerNumber];
}

int mpsread_report_message(void *msgObject, int ownProblem, int ifmsg, int mpsecho, MpsMessageMapState *state,
                           int readerNumber, int kind, int line, const char *text) {
    switch (kind) {
        case MpsMsgKind_Info:
            if (ownProblem && ifmsg == 0) return 0;
            [[fallthrough]];
        case MpsMsgKind_Warning:
        case MpsMsgKind_Error: {
            const int id = mpsread_catalogue_id(readerNumber);
            if (id < 0) return 0;
            zq_Messaging_RaiseApi(msgObject, "", 0, 0, id, text);
            ++state->messageCount;
            return 0;
        }
        case MpsMsgKind_CommentEcho:
            if (line <= state->highestEchoedLine) return 0;
            state->highestEchoedLine = line;
            if (ownProblem && mpsecho != 0) zq_Messaging_RaiseApi(msgObject, "", 0, 0, kCommentEchoMessage, text);
            ++state->messageCount;
            return 0;
        default:
            return 0;
    }
}
