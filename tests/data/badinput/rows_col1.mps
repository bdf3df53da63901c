NAME          T
ROWS
 N  obj
 L  c1
L  c2
 L  c3
COLUMNS
    x         obj       1.0        c1        1.0
RHS
    rhs       c1        4.0
ENDATA
