NAME          T
ROWS
 N  obj
 L  c1
COLUMNS
    x         obj       1.0        c1        1.0
    y         c1        1.0
RHS
    rhs       c1        4.0
BOUNDS
 BV bnd       y
INDICATORS
 IF c1        y         1
ENDATA
