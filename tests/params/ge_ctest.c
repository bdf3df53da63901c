/* The global environment's controls refuse calls before QLVOinit has brought
 * them up: every QLVO_ge_ function answers 255 and leaves its outputs alone. */
#include <stdio.h>

#include "qlvo.h"

int QLVO_ge_getintcontrol(int id, int *value);
int QLVO_ge_setdefaults(void);
int QLVO_ge_getcalist(int **ids, const char ***names, int **typeCodes, int **listingFlags);

int main(void) {
    int value = 7;
    int *ids = 0;
    if (QLVO_ge_getintcontrol(16000, &value) != 255 || value != 7) return 1;
    if (QLVO_ge_setdefaults() != 255) return 2;
    if (QLVO_ge_getcalist(&ids, 0, 0, 0) != 255 || ids != 0) return 3;
    puts("ge refusal ok");
    return 0;
}
