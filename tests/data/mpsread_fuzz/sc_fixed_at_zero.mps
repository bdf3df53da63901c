NAME          SMALL
ROWS
 N  COST
 L  LIM1
 G  LIM2
 E  MYEQN
 N  FREE
COLUMNS
    X1        COST         1.0   LIM1         1.0
    X1        FREE         1.0
    MARKER                 'MARKER'                 'INTORG'
    X2        COST         2.0   MYEQN       -1.0
    MARKER                 'MARKER'                 'INTEND'
    X3        LIM2         1.0   MYEQN        1.0
RHS
    RHS       LIM1         4.0   LIM2         1.0
    RHS       COST         2.5
RANGES
    RNG       LIM1         2.0   MYEQN        3.0
BOUNDS
 UP BND       X1           4.0
 MI BND       X2
 SC BND       X3   
 LO BND       X3           2.0
ENDATA
