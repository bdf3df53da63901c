/* The shared object's own translation unit. Everything it exports comes from
 * the internal library (linked whole) and is marked QLVO_API; the linker map
 * opt/api/qlvo.map keeps every other symbol local. */
#include "qlvo.h"
