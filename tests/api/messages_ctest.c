/* The problem's log file and message switches through the public header. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "qlvo.h"
#include "ctest_check.h"

int main(void) {
    QLVOprob prob = NULL;
    int enabled = -1;
    char log[64];
    snprintf(log, sizeof log, "/tmp/qlvo_log_%d.log", (int)getpid());
    CHECK(QLVOsetlogfile(NULL, log) == 255); /* before init */
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&prob) == 0);

    /* an unopenable log file is an error and names the file in the last error */
    CHECK(QLVOsetlogfile(prob, "/no/such/folder/x.log") != 0);
    {
        char text[QLVO_LASTERROR_BUFFER];
        CHECK(QLVOgetlasterror(prob, text) == 0);
        CHECK(strstr(text, "/no/such/folder/x.log") != NULL);
    }
    /* message switches: off, then on again */
    CHECK(QLVOgetmessagestatus(prob, 20, &enabled) == 0 && enabled == 1);
    CHECK(QLVOsetmessagestatus(prob, 20, 0) == 0);
    CHECK(QLVOgetmessagestatus(prob, 20, &enabled) == 0 && enabled == 0);
    CHECK(QLVOsetmessagestatus(prob, 20, 1) == 0);
    CHECK(QLVOgetmessagestatus(prob, 20, &enabled) == 0 && enabled == 1);
    CHECK(QLVOgetmessagestatus(prob, 20, NULL) != 0);

    CHECK(QLVOdestroyprob(prob) == 0);
    CHECK(QLVOfree() == 0);
    unlink(log);
    return fails != 0;
}
