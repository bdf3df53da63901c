NAME          T
ROWS
 N  obj
 L  c1
 L  c2
COLUMNS
    x         obj       1.0        c1        1.0
    x         c1        -1.0       c2        2.0
    y         c2        1.0
RHS
    rhs       c1        4.0
ENDATA
