/* Copying a problem's callbacks through the public header: a copy between two
 * live problems succeeds, a NULL problem is refused with an error code; the
 * pointer-value helper hands back its argument. */
#include <stdio.h>

#include "qlvo.h"

int main(void) {
    int fails = 0;
    QLVOprob a = NULL, b = NULL;
    if (QLVOinit(NULL) != 0) { puts("QLVOinit failed"); return 1; }
    if (QLVOcreateprob(&a) != 0 || QLVOcreateprob(&b) != 0) { puts("QLVOcreateprob failed"); return 1; }
    if (QLVOcopycallbacks(b, a) != 0) { puts("copy between problems failed"); ++fails; }
    if (QLVOcopycallbacks(b, b) != 0) { puts("copy onto itself failed"); ++fails; }
    if (QLVOcopycallbacks(NULL, a) == 0) { puts("NULL destination accepted"); ++fails; }
    if (QLVOcopycallbacks(b, NULL) == 0) { puts("NULL source accepted"); ++fails; }
    {
        void *out = NULL;
        if (QLVOgetpointervalue(&fails, &out) != 0 || out != (void *)&fails) { puts("pointer value wrong"); ++fails; }
    }
    QLVOdestroyprob(a);
    QLVOdestroyprob(b);
    QLVOfree();
    return fails != 0;
}
