/* Names in fixed slots through the public header: with NAMELENGTH 2 the rows
 * 3..7 need slots of 17 characters, 5 names, 85 characters in all; a sized
 * call given one character less is refused with 957, and the third name of
 * the range starts at character 34. */
#include <stdio.h>
#include <string.h>

#include "qlvo.h"
#include "ctest_check.h"

int main(void) {
    QLVOprob p = NULL;
    char buf[128], longname[] = "a_twelve_chr";
    int len = 0;
    memset(buf, '#', sizeof buf);
    CHECK(QLVOinit(NULL) == 0);
    CHECK(QLVOcreateprob(&p) == 0);
    CHECK(QLVOreadprob(p, QLVO_TEST_DATA_DIR "/models/netlib/afiro", "") == 0);
    CHECK(QLVOaddnames(p, 1, longname, 0, 0) == 0); /* a row name longer than 8 characters */
    CHECK(QLVOgetintattrib(p, QLVO_NAMELENGTH, &len) == 0 && len == 2);
    CHECK(QLVOgetnames_witharraysizes(p, 1, buf, 17, 84, 5, 3, 7) == 1);
    CHECK(QLVOgetnames_witharraysizes(p, 1, buf, 17, 85, 5, 3, 7) == 0);
    {
        char third[32];
        CHECK(QLVOgetnames(p, 1, third, 5, 5) == 0);
        CHECK(strcmp(buf + 34, third) == 0);
    }
    CHECK(buf[85] == '#'); /* nothing written past the 85 characters */
    CHECK(QLVOdestroyprob(p) == 0);
    CHECK(QLVOfree() == 0);
    if (fails) printf("%d checks failed\n", fails);
    return fails != 0;
}
