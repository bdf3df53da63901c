/* The global functions of files and the companion library, as a caller uses
 * them: QLVOcachefile hands back a path to read, QLVOfindprobdb refuses
 * without a configured server or name, and the companion library bridge
 * fails cleanly for a library that is not there. */
#include <stdlib.h>
#include <string.h>

#include "ctest_check.h"
#include "qlvo.h"

int main(void) {
    char path[1024];
    int reqd = -1;
    void *api = &reqd;
    unsetenv("QLVO_PROBDB_SERVER");
    CHECK(QLVOcachefile("/nonexistent-dir/x.mps", path) == 255); /* before QLVOinit */
    CHECK(QLVOinit(NULL) == 0);
    /* A file that does not exist is not cached: its own path comes back. */
    CHECK(QLVOcachefile("/nonexistent-dir//x.mps", path) == 0);
    CHECK(strcmp(path, "/nonexistent-dir/x.mps") == 0);
    CHECK(QLVOfindprobdb("afiro", path, sizeof path, &reqd) == 1);
    CHECK(QLVOfindprobdb("", path, sizeof path, &reqd) == 1);
    CHECK(reqd == -1);
    CHECK(QLVO_ge_kvrnload("/nonexistent-dir/libkvrn.so", &api) == 1);
    CHECK(api == NULL);
    CHECK(QLVO_ge_kvrnunload() == 0);
    CHECK(QLVO_ge_setkvrnapi(NULL) == 0);
    CHECK(QLVOfree() == 0);
    return fails != 0;
}
