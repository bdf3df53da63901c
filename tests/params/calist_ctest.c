/* The parameter name lists, as a caller of the shared library sees them. */
#include <stdio.h>
#include <string.h>

#include "qlvo.h"

int QLVOgetcalist(int **ids, const char ***names, int **flags);
int QLVOgetcalist_o(int **ids, const char ***names, int **flags);
int QLVOgetcalist_d(int **ids, const char ***names, int **flags);
int QLVOgetcaexceptionslist(const char ***names);

int main(void) {
    int *ids = 0, *flags = 0, n;
    const char **names = 0;
    if (QLVOgetcalist(0, 0, 0) != 0) return 1;
    if (QLVOgetcalist(&ids, &names, &flags) != 0) return 2;
    for (n = 0; names[n]; ++n) {
    }
    if (n != 305 || strcmp(names[0], "EXTRAROWS") != 0 || ids[0] != 8004 || flags[0] != 0x39) return 3;
    if (strcmp(names[n - 1], "BARCROSSOVER") != 0 || ids[n] != 0 || flags[n] != 0) return 4;
    QLVOgetcalist_o(&ids, &names, &flags);
    for (n = 0; names[n]; ++n)
        if (strcmp(names[n], "NROW") == 0 && (ids[n] != 1001 || flags[n] != 0x09)) return 5;
    QLVOgetcalist_d(&ids, &names, 0);
    for (n = 0; names[n]; ++n) {
    }
    if (n != 2767 || strcmp(names[0], "M_R") != 0 || strcmp(names[1], "issv_nrmax") != 0) return 6;
    QLVOgetcaexceptionslist(&names);
    if (strcmp(names[0], "IFMSG") != 0) return 7;
    puts("name lists ok");
    return 0;
}
